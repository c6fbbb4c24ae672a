#include "live_queries.h"

#include <map>

#include "paths.h"

namespace json = boost::json;

namespace uvo::backend {

struct LiveQueries::Listener {
  uint64_t session = 0;
  int64_t target = 0;
  std::shared_ptr<WsOutput> out;
  Caller caller;
  bool document_mode = false;
  std::string path;                                 // document listeners
  Query query;                                      // query listeners (normalized)
  std::unordered_map<std::string, int64_t> result;  // path -> update time
};

namespace {

std::string target_prefix(int64_t target) { return "{\"type\":\"snapshot\",\"target\":" + std::to_string(target); }

std::string error_message(int64_t target, const Status& s) {
  return json::serialize(json::object{{"type", "error"},
                                      {"target", target},
                                      {"error", json::object{{"code", code_name(s.code)}, {"message", s.message}}}});
}

// The JSON of a document as `caller` may see it. `shared` caches the serialized forms per identity
// (callers with the same identity see the same fields), so a change fanned out to many listeners is
// redacted and serialized once per identity.
std::string caller_key(const Caller& c) {
  return (c.signed_in ? "1" : "0") + std::string(c.is_admin ? "a" : "-") + c.uid;
}

const std::string& doc_json(const Rules& rules, const Caller& caller, const Document& doc,
                            std::unordered_map<std::string, std::string>& shared) {
  std::string& slot = shared[caller_key(caller)];
  if (slot.empty()) {
    Document copy = doc;
    rules.redact(caller, copy.path, copy.fields);
    slot = json::serialize(document_to_json(copy));
  }
  return slot;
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

void LiveQueries::on_changes(ChangeBatch batch) {
  post([this, batch = std::move(batch)] { apply(batch); });
}

void LiveQueries::listen(uint64_t session, std::shared_ptr<WsOutput> out, const Caller& caller, Request request) {
  post([this, session, out = std::move(out), caller, request = std::move(request)]() mutable {
    start(session, std::move(out), caller, std::move(request));
  });
}

void LiveQueries::unlisten(uint64_t session, int64_t target) {
  post([this, session, target] {
    auto s = by_session_.find(session);
    if (s == by_session_.end()) return;
    auto l = s->second.find(target);
    if (l != s->second.end()) remove(l->second.get());
  });
}

void LiveQueries::drop_session(uint64_t session) {
  post([this, session] {
    auto s = by_session_.find(session);
    if (s == by_session_.end()) return;
    std::vector<Listener*> all;
    for (auto& [t, l] : s->second) all.push_back(l.get());
    for (auto* l : all) remove(l);
  });
}

void LiveQueries::sync(std::function<void()> done) { post(std::move(done)); }

size_t LiveQueries::size() { return count_.load(); }

void LiveQueries::remove(Listener* l) {
  if (l->document_mode) {
    auto it = by_document_.find(l->path);
    if (it != by_document_.end()) {
      it->second.erase(l);
      if (it->second.empty()) by_document_.erase(it);
    }
  } else {
    auto it = by_collection_.find(l->query.collection);
    if (it != by_collection_.end()) {
      it->second.erase(l);
      if (it->second.empty()) by_collection_.erase(it);
    }
  }
  auto s = by_session_.find(l->session);
  if (s != by_session_.end()) {
    s->second.erase(l->target);  // destroys l
    if (s->second.empty()) by_session_.erase(s);
  }
  --count_;
}

void LiveQueries::fail(Listener* l, const Status& status) {
  l->out->send(error_message(l->target, status));
  remove(l);
}

void LiveQueries::start(uint64_t session, std::shared_ptr<WsOutput> out, const Caller& caller, Request request) {
  int64_t target = *request.target;
  auto& slots = by_session_[session];
  if (slots.count(target)) {
    out->send(error_message(
        target, error(Code::kInvalidArgument, "Target " + std::to_string(target) + " is already listening.")));
    return;
  }
  // One connection's listeners are re-evaluated on the thread every user shares: their number, and
  // that of the windowed queries (re-run on every change of their collection), is bounded.
  if (slots.size() >= kMaxListenersPerConnection) {
    out->send(error_message(target, error(Code::kResourceExhausted, "Too many listeners on one connection.")));
    return;
  }
  if (request.query && request.query->limit) {
    size_t windowed = 0;
    for (const auto& [t, other] : slots) windowed += (!other->document_mode && other->query.limit) ? 1 : 0;
    if (windowed >= kMaxWindowedListenersPerConnection) {
      out->send(
          error_message(target, error(Code::kResourceExhausted, "Too many listeners with a limit on one connection.")));
      return;
    }
  }
  auto owned = std::make_unique<Listener>();
  Listener* l = owned.get();
  l->session = session;
  l->target = target;
  l->out = std::move(out);
  l->caller = caller;
  auto rules = rules_.get();
  std::unordered_map<std::string, std::string> shared;
  if (!request.query) {
    l->document_mode = true;
    l->path = request.path;
    auto doc = store_.reader().get(l->path);
    if (!doc.ok()) return l->out->send(error_message(target, doc.status()));
    const Document* existing = doc.value() ? &*doc.value() : nullptr;
    if (!rules->allow(caller, Operation::kGet, l->path, existing, nullptr)) {
      return l->out->send(
          error_message(target, error(Code::kPermissionDenied, "Missing or insufficient permissions.")));
    }
    std::string msg =
        target_prefix(target) + ",\"initial\":true,\"path\":" + json::serialize(json::value(l->path)) + ",\"doc\":";
    if (existing) {
      msg += doc_json(*rules, caller, *existing, shared);
      l->result[l->path] = existing->update_time_us;
    } else {
      msg += "null";
    }
    msg += "}";
    slots[target] = std::move(owned);
    by_document_[l->path].insert(l);
    ++count_;
    l->out->send(std::move(msg));
    return;
  } else {
    auto q = QueryEngine::normalize(*request.query);
    if (!q.ok()) return l->out->send(error_message(target, q.status()));
    l->query = std::move(q.value());
    if (!rules->allow(caller, Operation::kList, l->query.collection, nullptr, nullptr)) {
      return l->out->send(
          error_message(target, error(Code::kPermissionDenied, "Missing or insufficient permissions.")));
    }
    auto docs = engine_.run(
        l->query, [&](const Document& d) { return rules->allow(caller, Operation::kList, d.path, &d, nullptr); });
    if (!docs.ok()) return l->out->send(error_message(target, docs.status()));
    std::string msg = target_prefix(target) + ",\"initial\":true,\"changes\":[";
    bool first = true;
    for (auto& d : docs.value()) {
      shared.clear();
      if (!first) msg += ',';
      first = false;
      msg += "{\"type\":\"added\",\"doc\":" + doc_json(*rules, caller, d, shared) + "}";
      l->result[d.path] = d.update_time_us;
    }
    msg += "]}";
    slots[target] = std::move(owned);
    by_collection_[l->query.collection].insert(l);
    l->out->send(std::move(msg));
    ++count_;
    return;
  }
}

void LiveQueries::apply(const ChangeBatch& batch) {
  auto rules = rules_.get();
  // Group the changes by listener, keeping commit order.
  std::unordered_map<Listener*, std::vector<const Change*>> touched;
  std::vector<Listener*> order;
  for (auto& c : *batch) {
    if (auto it = by_collection_.find(c.collection); it != by_collection_.end()) {
      for (auto* l : it->second) {
        auto& v = touched[l];
        if (v.empty()) order.push_back(l);
        v.push_back(&c);
      }
    }
    if (auto it = by_document_.find(c.path); it != by_document_.end()) {
      for (auto* l : it->second) {
        auto& v = touched[l];
        if (v.empty()) order.push_back(l);
        v.push_back(&c);
      }
    }
  }
  // Serialized documents shared by every listener that may see them unredacted.
  std::unordered_map<const Change*, std::unordered_map<std::string, std::string>> shared;
  std::vector<std::pair<Listener*, Status>> failures;
  struct Pending {
    std::string text;
    size_t count = 0;
  };
  std::unordered_map<std::shared_ptr<WsOutput>, Pending> outgoing;
  auto queue = [&](Listener* l, std::string message) {
    Pending& p = outgoing[l->out];
    if (p.count++) p.text += ',';
    p.text += message;
  };
  for (Listener* l : order) {
    const auto& changes = touched[l];
    if (l->document_mode) {
      const Change* last = changes.back();
      const Document* after = last->after ? &*last->after : nullptr;
      if (!rules->allow(l->caller, Operation::kGet, l->path, after, nullptr)) {
        failures.emplace_back(l, error(Code::kPermissionDenied, "Missing or insufficient permissions."));
        continue;
      }
      int64_t version = after ? after->update_time_us : 0;
      auto it = l->result.find(l->path);
      if ((it == l->result.end() && !after) || (it != l->result.end() && it->second == version)) continue;
      std::string msg = target_prefix(l->target) + ",\"path\":" + json::serialize(json::value(l->path)) + ",\"doc\":";
      if (after) {
        msg += doc_json(*rules, l->caller, *after, shared[last]);
        l->result[l->path] = version;
      } else {
        msg += "null";
        l->result.clear();
      }
      queue(l, msg + "}");
      continue;
    }
    const Query& q = l->query;
    auto visible = [&](const Document& d) {
      return QueryEngine::matches(q, d) && rules->allow(l->caller, Operation::kList, d.path, &d, nullptr);
    };
    std::string body;
    auto add = [&](const char* type, const std::string& doc_text) {
      if (!body.empty()) body += ',';
      body += "{\"type\":\"";
      body += type;
      body += "\",\"doc\":" + doc_text + "}";
    };
    auto add_removed = [&](const std::string& path) {
      if (!body.empty()) body += ',';
      body += "{\"type\":\"removed\",\"path\":" + json::serialize(json::value(path)) + "}";
    };
    if (!q.limit) {
      for (const Change* c : changes) {
        bool was = l->result.count(c->path) > 0;
        bool now = c->after && visible(*c->after);
        if (now) {
          auto it = l->result.find(c->path);
          if (it != l->result.end() && it->second == c->after->update_time_us) continue;
          add(was ? "modified" : "added", doc_json(*rules, l->caller, *c->after, shared[c]));
          l->result[c->path] = c->after->update_time_us;
        } else if (was) {
          add_removed(c->path);
          l->result.erase(c->path);
        }
      }
    } else {
      bool relevant = false;
      for (const Change* c : changes) {
        relevant = relevant || l->result.count(c->path) || (c->after && QueryEngine::matches(q, *c->after));
      }
      if (!relevant) continue;
      auto docs = engine_.run(
          q, [&](const Document& d) { return rules->allow(l->caller, Operation::kList, d.path, &d, nullptr); });
      if (!docs.ok()) {
        failures.emplace_back(l, docs.status());
        continue;
      }
      std::unordered_map<std::string, int64_t> next;
      for (auto& d : docs.value()) {
        next[d.path] = d.update_time_us;
        auto it = l->result.find(d.path);
        if (it == l->result.end() || it->second != d.update_time_us) {
          std::unordered_map<std::string, std::string> own;
          add(it == l->result.end() ? "added" : "modified", doc_json(*rules, l->caller, d, own));
        }
      }
      for (auto& [path, t] : l->result) {
        if (!next.count(path)) add_removed(path);
      }
      l->result = std::move(next);
    }
    if (!body.empty()) queue(l, target_prefix(l->target) + ",\"changes\":[" + body + "]}");
  }
  // One frame per connection: a JSON array when several of its listeners changed.
  for (auto& [out, pending] : outgoing) {
    if (pending.count == 1)
      out->send(std::move(pending.text));
    else
      out->send("[" + pending.text + "]");
  }
  for (auto& [l, s] : failures) fail(l, s);
}

}  // namespace uvo::backend
