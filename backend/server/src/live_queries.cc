#include "live_queries.h"

#include <algorithm>
#include <map>

#include "delivery_timing.h"
#include "key_encoding.h"
#include "paths.h"

namespace json = boost::json;

namespace uvo::backend {

// Who a group listens as. `key` names the identity as far as redaction goes: callers with the same key
// see the same fields of a document.
struct LiveQueries::Identity {
  Caller caller;
  std::string key;
};

// One connection: its listeners (target -> group and place among the group's listeners) and, during a
// commit's fan-out, the messages of its frame.
struct LiveQueries::Session {
  struct Membership {
    Group* group = nullptr;
    size_t slot = 0;
  };
  // One message of the frame: a group's message (an index into tails_) under one listener's target.
  struct Part {
    uint64_t tail = 0;
    int64_t target = 0;
  };
  uint64_t id = 0;
  std::shared_ptr<WsOutput> out;
  std::unordered_map<int64_t, Membership> listeners;
  size_t windowed = 0;  // listeners with a limit
  uint64_t epoch = 0;   // the commit `parts` belong to
  std::vector<Part> parts;
};

namespace {

// The documents a listener's result holds and their update times, sorted by path: smaller than a hash
// map for the few documents most listeners hold.
class ResultSet {
 public:
  // The update time of `path`, or nullptr when the result does not hold it.
  const int64_t* find(std::string_view path) const {
    auto it = lower(path);
    return it != entries_.end() && it->first == path ? &it->second : nullptr;
  }
  bool contains(std::string_view path) const { return find(path) != nullptr; }
  void put(const std::string& path, int64_t update_time) {
    auto it = lower(path);
    if (it != entries_.end() && it->first == path)
      it->second = update_time;
    else
      entries_.emplace(it, path, update_time);
  }
  void erase(std::string_view path) {
    auto it = lower(path);
    if (it != entries_.end() && it->first == path) entries_.erase(it);
  }
  void clear() { entries_.clear(); }
  const std::vector<std::pair<std::string, int64_t>>& entries() const { return entries_; }

 private:
  using Entries = std::vector<std::pair<std::string, int64_t>>;
  Entries::iterator lower(std::string_view path) {
    return std::lower_bound(entries_.begin(), entries_.end(), path,
                            [](const auto& e, std::string_view p) { return std::string_view(e.first) < p; });
  }
  Entries::const_iterator lower(std::string_view path) const {
    return std::lower_bound(entries_.begin(), entries_.end(), path,
                            [](const auto& e, std::string_view p) { return std::string_view(e.first) < p; });
  }
  Entries entries_;
};

// A document of a windowed query's result: its path, update time and the values it is ordered by.
struct WindowEntry {
  std::string path;
  int64_t update_time = 0;
  std::vector<Value> order;  // the ordered fields' values, the document id left out
};

// The window entry of a document that matches the normalized query `q` (so has every ordered field).
WindowEntry window_entry(const Query& q, const Document& doc) {
  WindowEntry e{doc.path, doc.update_time_us, {}};
  for (const auto& o : q.order_by) {
    if (o.field == document_id_path()) continue;
    const Value* v = lookup(doc.fields, o.field);
    e.order.push_back(v ? *v : Value());
  }
  return e;
}

// Orders two window entries as the normalized query `q` orders their documents (<0, 0, >0).
int compare_entries(const Query& q, const WindowEntry& a, const WindowEntry& b) {
  size_t k = 0;
  for (const auto& o : q.order_by) {
    int c;
    if (o.field == document_id_path()) {
      c = a.path.compare(b.path);
      c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
      c = compare(a.order[k], b.order[k]);
      ++k;
    }
    if (c) return o.descending ? -c : c;
  }
  return 0;
}

void insert_sorted(const Query& q, std::vector<WindowEntry>& window, WindowEntry e) {
  auto at = std::upper_bound(window.begin(), window.end(), e,
                             [&](const WindowEntry& a, const WindowEntry& b) { return compare_entries(q, a, b) < 0; });
  window.insert(at, std::move(e));
}

}  // namespace

// One query (or document) as one caller sees it, and the listeners that share it.
struct LiveQueries::Group {
  struct Listener {
    Session* session;
    int64_t target;
  };
  std::string key;  // in joinable_ under this key when not empty
  std::shared_ptr<const Identity> identity;
  bool document_mode = false;
  std::string path;  // document groups
  Query query;       // query groups (normalized)
  ResultSet result;
  // Queries with a limit: the result in query order, so that most changes update it without the query
  // running again.
  std::vector<WindowEntry> window;
  std::vector<Listener> listeners;
  uint64_t epoch = 0;  // the last commit that touched it
  uint32_t order = 0;  // its place among that commit's groups
};

// The query groups of one collection: those with an equality filter on a text field indexed by that
// field and value, the others scanned on every change of the collection.
struct LiveQueries::CollectionGroups {
  struct Field {
    FieldPath path;
    std::unordered_map<std::string, std::unordered_set<Group*>> by_value;
  };
  std::unordered_set<Group*> scanned;
  std::map<FieldPath, Field> fields;
  bool empty() const { return scanned.empty() && fields.empty(); }
};

namespace {

void append_target_prefix(std::string& out, int64_t target) {
  out += "{\"type\":\"snapshot\",\"target\":";
  out += std::to_string(target);
}

std::string error_message(int64_t target, const Status& s) {
  return json::serialize(json::object{{"type", "error"},
                                      {"target", target},
                                      {"error", json::object{{"code", code_name(s.code)}, {"message", s.message}}}});
}

// Everything of a caller the rules may look at: listeners share a group only as the same caller.
std::string caller_signature(const Caller& c) {
  std::string out;
  for (const std::string* part : {&c.uid, &c.email, &c.sign_in_provider}) encode_key_string(*part, out);
  out += c.signed_in ? '1' : '0';
  out += c.email_verified ? '1' : '0';
  out += c.is_admin ? '1' : '0';
  out += c.is_server ? '1' : '0';
  return out;
}

// A normalized query as text: equal texts, equal queries.
std::string query_signature(const Query& q) {
  std::string out;
  encode_key_string(q.collection, out);
  for (const auto& f : q.filters) {
    for (const auto& part : f.field) encode_key_string(part, out);
    out += '\x01';
    out += filter_op_name(f.op);
    out += '\x01';
    encode_key_value(f.value, out);
  }
  out += '\x02';
  for (const auto& o : q.order_by) {
    for (const auto& part : o.field) encode_key_string(part, out);
    out += o.descending ? "\x01d" : "\x01a";
  }
  out += '\x02';
  if (q.limit) out += std::to_string(*q.limit);
  return out;
}

std::string identity_key(const Caller& c) {
  return (c.signed_in ? "1" : "0") + std::string(c.is_admin ? "a" : "-") + c.uid;
}

// The filter a query listener is indexed by: the first equality on a text value of a stored field.
const Filter* index_filter(const Query& q) {
  for (const auto& f : q.filters) {
    if (f.op == FilterOp::kEq && f.field != document_id_path() && std::holds_alternative<std::string>(f.value.v))
      return &f;
  }
  return nullptr;
}

// The JSON of a document as a caller may see it. `shared` caches the serialized forms per identity key,
// so a change fanned out to many listeners is redacted and serialized once per identity.
const std::string& doc_json(const Rules& rules, const Caller& caller, const std::string& key, const Document& doc,
                            std::unordered_map<std::string, std::string>& shared) {
  std::string& slot = shared[key];
  if (slot.empty()) {
    Document copy = doc;
    rules.redact(caller, copy.path, copy.fields);
    slot = json::serialize(document_to_json(copy));
  }
  return slot;
}

// Appends one entry to the `changes` array of a query message, opening the array with the first.
void append_change(std::string& tail, const char* type, const std::string& doc_text) {
  tail += tail.empty() ? ",\"changes\":[" : ",";
  tail += "{\"type\":\"";
  tail += type;
  tail += "\",\"doc\":";
  tail += doc_text;
  tail += '}';
}

void append_removed(std::string& tail, const std::string& path) {
  tail += tail.empty() ? ",\"changes\":[" : ",";
  tail += "{\"type\":\"removed\",\"path\":";
  tail += json::serialize(json::value(path));
  tail += '}';
}

}  // namespace

LiveQueries::LiveQueries(Store& store, QueryEngine& engine, RulesHolder& rules)
    : store_(store), engine_(engine), rules_(rules), thread_([this] { run(); }) {}

LiveQueries::~LiveQueries() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void LiveQueries::post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void LiveQueries::run() {
  while (true) {
    std::deque<std::function<void()>> batch;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      batch.swap(tasks_);
    }
    for (auto& t : batch) t();
  }
}

namespace {

// The commit times of a batch's commits, each once, in commit order (deletes carry none).
std::vector<int64_t> commit_times(const std::vector<Change>& batch) {
  std::vector<int64_t> out;
  for (const auto& c : batch) {
    if (c.after && (out.empty() || out.back() != c.after->update_time_us)) out.push_back(c.after->update_time_us);
  }
  return out;
}

void record_stage(delivery_timing::Stage stage, const std::vector<Change>& batch) {
  if (!delivery_timing::enabled()) return;
  for (int64_t t : commit_times(batch)) delivery_timing::record(stage, t);
}

}  // namespace

void LiveQueries::on_changes(ChangeBatch batch) {
  record_stage(delivery_timing::Stage::kDurable, *batch);
  post([this, batch = std::move(batch)] { apply(batch); });
}

void LiveQueries::resync() {
  post([this] { reread_all(); });
}

void LiveQueries::listen(uint64_t session, std::shared_ptr<WsOutput> out, const Caller& caller, Request request) {
  post([this, session, out = std::move(out), caller, request = std::move(request)]() mutable {
    start(session, std::move(out), caller, std::move(request));
  });
}

void LiveQueries::unlisten(uint64_t session, int64_t target) {
  post([this, session, target] {
    auto s = sessions_.find(session);
    if (s != sessions_.end() && s->second->listeners.count(target)) remove(s->second.get(), target);
  });
}

void LiveQueries::drop_session(uint64_t session) {
  post([this, session] {
    auto s = sessions_.find(session);
    if (s == sessions_.end()) return;
    std::vector<int64_t> targets;
    for (auto& [t, m] : s->second->listeners) targets.push_back(t);
    Session* gone = s->second.get();
    for (int64_t t : targets) remove(gone, t);  // the last one removes the session
  });
}

void LiveQueries::sync(std::function<void()> done) { post(std::move(done)); }

size_t LiveQueries::size() { return count_.load(); }

void LiveQueries::index(Group* g) {
  if (g->document_mode) {
    by_document_[g->path].insert(g);
    return;
  }
  auto& c = by_collection_[g->query.collection];
  if (const Filter* f = index_filter(g->query)) {
    auto& field = c.fields[f->field];
    if (field.path.empty()) field.path = f->field;
    field.by_value[std::get<std::string>(f->value.v)].insert(g);
  } else {
    c.scanned.insert(g);
  }
}

void LiveQueries::unindex(Group* g) {
  if (g->document_mode) {
    auto it = by_document_.find(g->path);
    if (it != by_document_.end()) {
      it->second.erase(g);
      if (it->second.empty()) by_document_.erase(it);
    }
    return;
  }
  auto it = by_collection_.find(g->query.collection);
  if (it == by_collection_.end()) return;
  auto& c = it->second;
  if (const Filter* f = index_filter(g->query)) {
    auto field = c.fields.find(f->field);
    if (field != c.fields.end()) {
      auto value = field->second.by_value.find(std::get<std::string>(f->value.v));
      if (value != field->second.by_value.end()) {
        value->second.erase(g);
        if (value->second.empty()) field->second.by_value.erase(value);
      }
      if (field->second.by_value.empty()) c.fields.erase(field);
    }
  } else {
    c.scanned.erase(g);
  }
  if (c.empty()) by_collection_.erase(it);
}

void LiveQueries::candidates(const Change& c, std::vector<Group*>& out) {
  auto it = by_collection_.find(c.collection);
  if (it == by_collection_.end()) return;
  auto& groups = it->second;
  out.insert(out.end(), groups.scanned.begin(), groups.scanned.end());
  for (auto& [name, field] : groups.fields) {
    // A group indexed under a value may be affected when the document held that value before or after.
    const Value* before = c.before ? lookup(c.before->fields, field.path) : nullptr;
    const Value* after = c.after ? lookup(c.after->fields, field.path) : nullptr;
    const std::string* b = before ? std::get_if<std::string>(&before->v) : nullptr;
    const std::string* a = after ? std::get_if<std::string>(&after->v) : nullptr;
    for (const std::string* value : {b, (a && b && *a == *b) ? nullptr : a}) {
      if (!value) continue;
      auto found = field.by_value.find(*value);
      if (found != field.by_value.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    }
  }
}

void LiveQueries::remove(Session* s, int64_t target) {
  auto m = s->listeners.find(target);
  Group* g = m->second.group;
  size_t slot = m->second.slot;
  if (g->query.limit) --s->windowed;
  s->listeners.erase(m);
  // The group's last listener takes the place of the one leaving.
  if (slot + 1 != g->listeners.size()) {
    g->listeners[slot] = g->listeners.back();
    g->listeners[slot].session->listeners[g->listeners[slot].target].slot = slot;
  }
  g->listeners.pop_back();
  if (g->listeners.empty()) {
    unindex(g);
    if (!g->key.empty()) joinable_.erase(g->key);
    groups_.erase(g);  // destroys g
  }
  if (s->listeners.empty()) sessions_.erase(s->id);  // destroys s
  --count_;
}

void LiveQueries::fail(Group* g, const Status& status) {
  std::vector<Group::Listener> all = g->listeners;
  for (const auto& l : all) {
    l.session->out->send(error_message(l.target, status));
    remove(l.session, l.target);  // the last one destroys g
  }
}

void LiveQueries::start(uint64_t session, std::shared_ptr<WsOutput> out, const Caller& caller, Request request) {
  int64_t target = *request.target;
  auto existing_session = sessions_.find(session);
  Session* s = existing_session == sessions_.end() ? nullptr : existing_session->second.get();
  if (s && s->listeners.count(target)) {
    out->send(error_message(
        target, error(Code::kInvalidArgument, "Target " + std::to_string(target) + " is already listening.")));
    return;
  }
  // One connection's listeners are re-evaluated on the thread every user shares: their number, and
  // that of the windowed queries (re-run on every change of their collection), is bounded.
  if (s && s->listeners.size() >= kMaxListenersPerConnection) {
    out->send(error_message(target, error(Code::kResourceExhausted, "Too many listeners on one connection.")));
    return;
  }
  if (s && request.query && request.query->limit && s->windowed >= kMaxWindowedListenersPerConnection) {
    out->send(
        error_message(target, error(Code::kResourceExhausted, "Too many listeners with a limit on one connection.")));
    return;
  }
  auto owned = std::make_unique<Group>();
  Group* fresh = owned.get();
  auto rules = rules_.get();
  const std::string key = identity_key(caller);
  std::unordered_map<std::string, std::string> shared;
  std::string msg;
  if (!request.query) {
    fresh->document_mode = true;
    fresh->path = request.path;
    auto doc = store_.reader().get(fresh->path);
    if (!doc.ok()) return out->send(error_message(target, doc.status()));
    const Document* found = doc.value() ? &*doc.value() : nullptr;
    if (!rules->allow(caller, Operation::kGet, fresh->path, found, nullptr)) {
      return out->send(error_message(target, error(Code::kPermissionDenied, "Missing or insufficient permissions.")));
    }
    append_target_prefix(msg, target);
    msg += ",\"initial\":true,\"path\":" + json::serialize(json::value(fresh->path)) + ",\"doc\":";
    if (found) {
      msg += doc_json(*rules, caller, key, *found, shared);
      fresh->result.put(fresh->path, found->update_time_us);
    } else {
      msg += "null";
    }
    msg += "}";
  } else {
    auto q = QueryEngine::normalize(*request.query);
    if (!q.ok()) return out->send(error_message(target, q.status()));
    fresh->query = std::move(q.value());
    if (!rules->allow(caller, Operation::kList, fresh->query.collection, nullptr, nullptr)) {
      return out->send(error_message(target, error(Code::kPermissionDenied, "Missing or insufficient permissions.")));
    }
    auto docs = engine_.run(
        fresh->query, [&](const Document& d) { return rules->allow(caller, Operation::kList, d.path, &d, nullptr); });
    if (!docs.ok()) return out->send(error_message(target, docs.status()));
    append_target_prefix(msg, target);
    msg += ",\"initial\":true,\"changes\":[";
    bool first = true;
    for (auto& d : docs.value()) {
      shared.clear();
      if (!first) msg += ',';
      first = false;
      msg += "{\"type\":\"added\",\"doc\":";
      msg += doc_json(*rules, caller, key, d, shared);
      msg += '}';
      fresh->result.put(d.path, d.update_time_us);
      if (fresh->query.limit) fresh->window.push_back(window_entry(fresh->query, d));
    }
    msg += "]}";
  }
  // The listener joins the group of the same query as the same caller when that group holds what it
  // was just given (a commit still on its way here may already show in the store); otherwise it starts
  // a group of its own.
  std::string group_key = caller_signature(caller) + (fresh->document_mode ? "\x03d" : "\x03q") +
                          (fresh->document_mode ? fresh->path : query_signature(fresh->query));
  Group* g = nullptr;
  if (auto joined = joinable_.find(group_key);
      joined != joinable_.end() && joined->second->result.entries() == fresh->result.entries()) {
    g = joined->second;
  } else {
    g = fresh;
    g->identity = std::make_shared<const Identity>(Identity{caller, key});
    if (joined == joinable_.end()) {
      g->key = group_key;
      joinable_.emplace(group_key, g);
    }
    groups_.emplace(g, std::move(owned));
    index(g);
  }
  if (!s) {
    auto created = std::make_unique<Session>();
    s = created.get();
    s->id = session;
    sessions_.emplace(session, std::move(created));
  }
  s->out = std::move(out);
  if (g->query.limit) ++s->windowed;
  s->listeners[target] = Session::Membership{g, g->listeners.size()};
  g->listeners.push_back(Group::Listener{s, target});
  ++count_;
  s->out->send(std::move(msg));
}

void LiveQueries::apply(const ChangeBatch& batch) {
  auto rules = rules_.get();
  const uint64_t epoch = ++epoch_;
  // The groups each change may concern, in commit order; each group's changes are then taken together,
  // in the order the groups were first touched.
  std::vector<std::pair<Group*, const Change*>> hits;
  std::vector<Group*> found;
  uint32_t touched = 0;
  for (auto& c : *batch) {
    found.clear();
    candidates(c, found);
    if (auto it = by_document_.find(c.path); it != by_document_.end()) {
      found.insert(found.end(), it->second.begin(), it->second.end());
    }
    for (Group* g : found) {
      if (g->epoch != epoch) {
        g->epoch = epoch;
        g->order = touched++;
      }
      hits.emplace_back(g, &c);
    }
  }
  if (batch->size() > 1) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.first->order < b.first->order; });
  }
  // Serialized documents shared by every group whose identity may see them the same way.
  std::unordered_map<const Change*, std::unordered_map<std::string, std::string>> shared;
  std::vector<std::pair<Group*, Status>> failures;
  std::vector<Session*> outgoing;
  std::vector<const Change*> changes;
  // The end of the group's message, after `{"type":"snapshot","target":N`: the same for every listener.
  std::string tail;
  for (size_t at = 0; at < hits.size();) {
    Group* g = hits[at].first;
    changes.clear();
    for (; at < hits.size() && hits[at].first == g; ++at) changes.push_back(hits[at].second);
    const Caller& caller = g->identity->caller;
    const std::string& key = g->identity->key;
    tail.clear();
    if (g->document_mode) {
      const Change* last = changes.back();
      const Document* after = last->after ? &*last->after : nullptr;
      if (!rules->allow(caller, Operation::kGet, g->path, after, nullptr)) {
        failures.emplace_back(g, error(Code::kPermissionDenied, "Missing or insufficient permissions."));
        continue;
      }
      if (!document_tail(g, *rules, after, shared[last], tail)) continue;
    } else {
      const Query& q = g->query;
      if (!q.limit) {
        for (const Change* c : changes) {
          const int64_t* held = g->result.find(c->path);
          bool was = held != nullptr;
          bool now = c->after && QueryEngine::matches(q, *c->after) &&
                     rules->allow(caller, Operation::kList, c->path, &*c->after, nullptr);
          if (now) {
            if (held && *held == c->after->update_time_us) continue;
            append_change(tail, was ? "modified" : "added", doc_json(*rules, caller, key, *c->after, shared[c]));
            g->result.put(c->path, c->after->update_time_us);
          } else if (was) {
            append_removed(tail, c->path);
            g->result.erase(c->path);
          }
        }
      } else {
        bool relevant = false;
        for (const Change* c : changes) {
          relevant = relevant || g->result.contains(c->path) || (c->after && QueryEngine::matches(q, *c->after));
        }
        if (!relevant) continue;
        if (!window_tail(g, *rules, changes, shared, tail)) {
          tail.clear();
          if (auto s = requery_tail(g, *rules, tail); !s.ok()) {
            failures.emplace_back(g, s);
            continue;
          }
        }
      }
      if (tail.empty()) continue;
      tail += "]}";
    }
    add_to_frames(g, tail, epoch, outgoing);
  }
  record_stage(delivery_timing::Stage::kMatched, *batch);
  const std::vector<int64_t> times = delivery_timing::enabled() ? commit_times(*batch) : std::vector<int64_t>{};
  send_frames(outgoing, times.empty() ? 0 : times.front());
  record_stage(delivery_timing::Stage::kQueued, *batch);
  for (auto& [g, status] : failures) fail(g, status);
}

bool LiveQueries::document_tail(Group* g, const Rules& rules, const Document* now,
                                std::unordered_map<std::string, std::string>& shared, std::string& tail) {
  const int64_t version = now ? now->update_time_us : 0;
  const int64_t* held = g->result.find(g->path);
  if ((!held && !now) || (held && *held == version)) return false;
  tail += ",\"path\":" + json::serialize(json::value(g->path)) + ",\"doc\":";
  if (now) {
    tail += doc_json(rules, g->identity->caller, g->identity->key, *now, shared);
    g->result.put(g->path, version);
  } else {
    tail += "null";
    g->result.clear();
  }
  tail += '}';
  return true;
}

bool LiveQueries::window_tail(Group* g, const Rules& rules, const std::vector<const Change*>& changes,
                              std::unordered_map<const Change*, std::unordered_map<std::string, std::string>>& shared,
                              std::string& tail) {
  const Query& q = g->query;
  if (!q.limit || *q.limit <= 0) return false;
  const size_t limit = static_cast<size_t>(*q.limit);
  const Caller& caller = g->identity->caller;
  // While the window is not full it holds every document of the result; a full one holds the first `limit`.
  std::vector<WindowEntry> window = g->window;
  std::vector<std::pair<const std::string*, const Change*>> latest;  // each changed path's last change
  for (const Change* c : changes) {
    auto held = std::find_if(window.begin(), window.end(), [&](const WindowEntry& e) { return e.path == c->path; });
    const bool now = c->after && QueryEngine::matches(q, *c->after) &&
                     rules.allow(caller, Operation::kList, c->path, &*c->after, nullptr);
    const bool full = window.size() >= limit;
    if (held != window.end()) {
      window.erase(held);
      // Leaving a full window, or moving past the last of the others in it: a document outside may take its
      // place.
      if (!now && full) return false;
      if (!now) continue;
      WindowEntry e = window_entry(q, *c->after);
      if (full && (window.empty() || compare_entries(q, e, window.back()) > 0)) return false;
      insert_sorted(q, window, std::move(e));
    } else if (now) {
      WindowEntry e = window_entry(q, *c->after);
      if (!full) {
        insert_sorted(q, window, std::move(e));
      } else if (compare_entries(q, e, window.back()) < 0) {
        insert_sorted(q, window, std::move(e));
        window.pop_back();
      }
    }
    auto seen = std::find_if(latest.begin(), latest.end(), [&](const auto& l) { return *l.first == c->path; });
    if (seen != latest.end())
      seen->second = c;
    else
      latest.emplace_back(&c->path, c);
  }
  ResultSet next;
  for (const auto& e : window) {
    next.put(e.path, e.update_time);
    const int64_t* held = g->result.find(e.path);
    if (held && *held == e.update_time) continue;
    auto changed = std::find_if(latest.begin(), latest.end(), [&](const auto& l) { return *l.first == e.path; });
    if (changed == latest.end() || !changed->second->after) return false;  // not expected: run the query
    const Change* c = changed->second;
    append_change(tail, held ? "modified" : "added", doc_json(rules, caller, g->identity->key, *c->after, shared[c]));
  }
  for (const auto& [path, t] : g->result.entries()) {
    if (!next.contains(path)) append_removed(tail, path);
  }
  g->result = std::move(next);
  g->window = std::move(window);
  return true;
}

Status LiveQueries::requery_tail(Group* g, const Rules& rules, std::string& tail) {
  const Caller& caller = g->identity->caller;
  auto docs = engine_.run(
      g->query, [&](const Document& d) { return rules.allow(caller, Operation::kList, d.path, &d, nullptr); });
  if (!docs.ok()) return docs.status();
  ResultSet next;
  std::vector<WindowEntry> window;
  for (auto& d : docs.value()) {
    next.put(d.path, d.update_time_us);
    window.push_back(window_entry(g->query, d));
    const int64_t* held = g->result.find(d.path);
    if (held && *held == d.update_time_us) continue;
    std::unordered_map<std::string, std::string> own;
    append_change(tail, held ? "modified" : "added", doc_json(rules, caller, g->identity->key, d, own));
  }
  for (auto& [path, t] : g->result.entries()) {
    if (!next.contains(path)) append_removed(tail, path);
  }
  g->result = std::move(next);
  if (g->query.limit) g->window = std::move(window);
  return Status::Ok();
}

void LiveQueries::add_to_frames(Group* g, const std::string& tail, uint64_t epoch, std::vector<Session*>& outgoing) {
  // The same bytes for every listener of the group, each under its own target, in its connection's frame.
  const uint64_t index = tails_.size();
  tails_.push_back(tail);
  for (const auto& l : g->listeners) {
    Session* s = l.session;
    if (s->epoch != epoch) {
      s->epoch = epoch;
      s->parts.clear();
      outgoing.push_back(s);
    }
    s->parts.push_back(Session::Part{index, l.target});
  }
}

void LiveQueries::send_frames(std::vector<Session*>& outgoing, int64_t commit_time_us) {
  // One frame per connection: a JSON array when several of its listeners changed. A frame is built once
  // for every connection whose parts are the same (the same messages under the same targets, in order).
  std::unordered_map<std::string, std::shared_ptr<const std::string>> built;
  std::string key;
  for (Session* s : outgoing) {
    key.assign(reinterpret_cast<const char*>(s->parts.data()), s->parts.size() * sizeof(Session::Part));
    std::shared_ptr<const std::string>& frame = built[key];
    if (!frame) {
      const bool several = s->parts.size() > 1;
      size_t size = 2;
      for (const auto& p : s->parts) size += tails_[p.tail].size() + 48;
      std::string text;
      text.reserve(size);
      if (several) text += '[';
      for (const auto& p : s->parts) {
        if (&p != s->parts.data()) text += ',';
        append_target_prefix(text, p.target);
        text += tails_[p.tail];
      }
      if (several) text += ']';
      frame = std::make_shared<const std::string>(std::move(text));
    }
    s->out->send_shared(frame, commit_time_us);
    std::vector<Session::Part>().swap(s->parts);
  }
  tails_.clear();
}

void LiveQueries::reread_all() {
  auto rules = rules_.get();
  const uint64_t epoch = ++epoch_;
  std::vector<std::pair<Group*, Status>> failures;
  std::vector<Session*> outgoing;
  std::string tail;
  for (auto& [raw, owned] : groups_) {
    Group* g = raw;
    const Caller& caller = g->identity->caller;
    tail.clear();
    if (g->document_mode) {
      auto doc = store_.reader().get(g->path);
      if (!doc.ok()) {
        failures.emplace_back(g, doc.status());
        continue;
      }
      const Document* now = doc.value() ? &*doc.value() : nullptr;
      if (!rules->allow(caller, Operation::kGet, g->path, now, nullptr)) {
        failures.emplace_back(g, error(Code::kPermissionDenied, "Missing or insufficient permissions."));
        continue;
      }
      std::unordered_map<std::string, std::string> shared;
      if (!document_tail(g, *rules, now, shared, tail)) continue;
    } else {
      if (auto s = requery_tail(g, *rules, tail); !s.ok()) {
        failures.emplace_back(g, s);
        continue;
      }
      if (tail.empty()) continue;
      tail += "]}";
    }
    add_to_frames(g, tail, epoch, outgoing);
  }
  send_frames(outgoing, 0);
  for (auto& [g, status] : failures) fail(g, status);
}

}  // namespace uvo::backend
