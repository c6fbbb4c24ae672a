/*
 * Answers clients' one-shot get, query, count and commit requests against the installed access
 * rules, and redacts fields before any document leaves. It also provides a ServerDatabase for
 * server code that applies no rules. Reads go straight to the store's reader or the query engine.
 * A commit goes to the store asynchronously with a WriteCheck closure that the store runs on each
 * write, so rule checks and collection limits see the state inside the commit. RulesHolder lets
 * the rules be replaced under a mutex, while each request keeps the shared_ptr it took when it
 * started.
 */
#include "client_api.h"

#include "delivery_timing.h"
#include "paths.h"

namespace json = boost::json;

namespace uvo::backend {
namespace {

Status denied() { return error(Code::kPermissionDenied, "Missing or insufficient permissions."); }

// Redacts its own by-value copy of the document, so the caller's copy is untouched; the query path
// moves documents in to avoid copying.
json::value visible_document(const Rules& rules, const Caller& caller, Document doc) {
  rules.redact(caller, doc.path, doc.fields);
  return document_to_json(doc);
}

}  // namespace

std::string random_document_id() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  // The alphabet has 62 letters, indexes 0 to 61, so the terminating null at index 62 is never
  // picked.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string id(20, 'A');
  for (auto& c : id) c = alphabet[pick(rng)];
  return id;
}

RulesHolder::RulesHolder(bool allow_all)
    : allow_all_(allow_all),
      rules_(allow_all ? std::shared_ptr<const Rules>(std::make_shared<AllowAllRules>())
                       : std::shared_ptr<const Rules>(std::make_shared<DenyAllRules>())) {}

void RulesHolder::set(std::shared_ptr<const Rules> rules) {
  // A holder built with allow_all keeps AllowAllRules for good, and a null pointer is ignored, so
  // get never returns null.
  if (allow_all_ || !rules) return;
  std::lock_guard lock(mu_);
  rules_ = std::move(rules);
}

std::shared_ptr<const Rules> RulesHolder::get() const {
  std::lock_guard lock(mu_);
  return rules_;
}

// A limit of zero or less means no limit. Otherwise a create is refused once the collection
// already holds max documents, counted as the writer sees them; with max 3 and 3 present, the
// fourth create fails.
Status ClientApi::within_limit(const Rules& rules, const Caller& caller, const std::string& path) {
  const std::string collection = parent_collection(path);
  const int64_t max = rules.max_documents(caller, collection);
  if (max <= 0) return Status::Ok();
  auto n = store_.count_in_write(collection);
  if (!n.ok()) return n.status();
  if (n.value() >= max) {
    return error(
        Code::kResourceExhausted,
        "The collection " + collection + " already holds the most documents allowed (" + std::to_string(max) + ").");
  }
  return Status::Ok();
}

bool ClientApi::readable(const Rules& rules, const Caller& caller, const Document& doc, Operation op) {
  return rules.allow(caller, op, doc.path, &doc, nullptr);
}

void ClientApi::handle(Request request, const Caller& caller, Answer answer) {
  // The rules are taken once per request, so a concurrent set cannot switch them partway through.
  // The commit closure copies this shared_ptr, which keeps the rules alive until the asynchronous
  // check runs.
  auto rules = rules_.get();
  switch (request.kind) {
    case Request::Kind::kGet: {
      auto doc = store_.reader().get(request.path);
      if (!doc.ok()) return answer(doc.status());
      // A missing document is still checked, with existing set to null, so the rules decide
      // whether the caller may learn that it is absent; when that is allowed, the answer's
      // document is null.
      const Document* existing = doc.value() ? &*doc.value() : nullptr;
      if (!rules->allow(caller, Operation::kGet, request.path, existing, nullptr)) return answer(denied());
      json::object out;
      out["document"] = existing ? visible_document(*rules, caller, *doc.value()) : json::value(nullptr);
      return answer(json::value(std::move(out)));
    }
    case Request::Kind::kQuery:
    case Request::Kind::kCount: {
      const Query& q = *request.query;
      // The collection-level check runs first. The per-document filter is then given to the
      // engine, so results, counts and limits cover only documents this caller may list.
      if (!rules->allow(caller, Operation::kList, q.collection, nullptr, nullptr)) return answer(denied());
      // This captures by reference, which is sound only because count and run use it before handle
      // returns.
      Readable readable = [&](const Document& d) {
        return rules->allow(caller, Operation::kList, d.path, &d, nullptr);
      };
      if (request.kind == Request::Kind::kCount) {
        auto n = engine_.count(q, readable);
        if (!n.ok()) return answer(n.status());
        return answer(json::value(json::object{{"count", n.value()}}));
      }
      auto docs = engine_.run(q, readable);
      if (!docs.ok()) return answer(docs.status());
      json::array list;
      list.reserve(docs->size());
      for (auto& d : docs.value()) list.push_back(visible_document(*rules, caller, std::move(d)));
      return answer(json::value(json::object{{"documents", std::move(list)}}));
    }
    case Request::Kind::kCommit: {
      WriteCheck check = [rules, who = caller, this](const Write& w, const Document* before, const Document* after,
                                                     const std::vector<Write>& all_writes) -> Status {
        // Verify writes only assert the state of a document and are never put to the rules.
        if (w.kind == Write::Kind::kVerify) return Status::Ok();
        // No before means create, before and after means update, and before without after means
        // delete. The next line turns "neither exists" into a delete, for example deleting a
        // document that is already gone.
        Operation op = !before ? Operation::kCreate : (after ? Operation::kUpdate : Operation::kDelete);
        if (!before && !after) op = Operation::kDelete;
        // The counter and the two scopes are active only around rules->allow, so rules can read
        // in-commit counts and the commit's own writes. A failed count gives -1.
        const InCommitCounter counter = [this](const std::string& collection) -> int64_t {
          auto n = store_.count_in_write(collection);
          return n.ok() ? n.value() : -1;
        };
        InCommitCounterScope scope(&counter);
        CommitWritesScope writes_scope(&all_writes);
        if (!rules->allow(who, op, w.path, before, after)) {
          // A transaction's write to a document that changed since the caller read it is a conflict the client
          // retries (and then decides on what is there now), not a refusal, as long as the caller may read the
          // document as it is: that answer reveals nothing a read would not.
          const bool stale =
              w.update_time_us && *w.update_time_us != 0 && (!before || before->update_time_us != *w.update_time_us);
          if (stale && rules->allow(who, Operation::kGet, w.path, before, nullptr)) {
            return error(Code::kAborted, "Transaction conflict: " + w.path + " changed since it was read.");
          }
          return denied();
        }
        if (op == Operation::kCreate) return within_limit(*rules, who, w.path);
        return Status::Ok();
      };
      // The arrival time is only taken when timing is on; 0 makes the later record call skip
      // kAnswered.
      const int64_t arrived_us = delivery_timing::enabled() ? delivery_timing::now_us() : 0;
      store_.commit_async(std::move(request.writes), std::move(check), [answer, arrived_us](Result<CommitResult> r) {
        if (!r.ok()) return answer(r.status());
        delivery_timing::record(delivery_timing::Stage::kAcked, r->commit_time_us);
        delivery_timing::record(delivery_timing::Stage::kAnswered, arrived_us);
        json::array times;
        for (auto t : r->update_times_us) times.push_back(t);
        answer(json::value(json::object{{"commitTime", r->commit_time_us}, {"updateTimes", std::move(times)}}));
      });
      return;
    }
    default: return answer(error(Code::kInvalidArgument, "Not a one-shot operation."));
  }
}

// ---- server-side database ----

Result<std::optional<Document>> ServerDatabase::get(const std::string& path) {
  // Server-side get and commit validate document paths. run_query and count go straight to the
  // engine, with no readable filter.
  if (auto s = check_document_path(path); !s.ok()) return s;
  return store_.reader().get(path);
}

Result<std::vector<Document>> ServerDatabase::run_query(const Query& query) { return engine_.run(query); }

Result<int64_t> ServerDatabase::count(const Query& query) { return engine_.count(query); }

Result<CommitResult> ServerDatabase::commit(std::vector<Write> writes) {
  for (auto& w : writes) {
    if (auto s = check_document_path(w.path); !s.ok()) return s;
  }
  return store_.commit(std::move(writes));
}

std::string ServerDatabase::auto_id() { return random_document_id(); }

}  // namespace uvo::backend
