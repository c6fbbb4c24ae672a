// Installs the access rules on the server, and removes a deleted account's documents.
#include <iostream>
#include <memory>

#include "uvo/backend/bulk_delete.h"
#include "uvo/backend/services.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/module.h"
#include "uvo/rules/access_rules.h"

namespace uvo::backend {

Status register_rules(Services& services) {
  // Owns the ledger, the cached lookup and the document rules. It forwards checks to the rules and
  // keeps the lookup cache and the ledger current on commits. Members are built in declaration
  // order, so the ledger exists before the lookup takes its pointer, and the lookup exists before
  // the rules take a reference to it.
  struct Installed final : public Rules {
    Installed(Database* db, std::unique_ptr<uvo::rules::RoleLedger> l)
        : ledger(std::move(l)),
          lookup(db, 1000, ledger.get()),
          rules(lookup, [this](std::string_view p) { lookup.forget(p); }) {}
    bool allow(const Caller& caller, Operation op, std::string_view path, const Document* existing,
               const Document* incoming) const override {
      return rules.allow(caller, op, path, existing, incoming);
    }
    bool redact(const Caller& caller, std::string_view path, Map& fields) const override {
      return rules.redact(caller, path, fields);
    }
    // Every committed path is forgotten by the lookup. Only a document that still exists
    // afterwards (`after` non-null) can record a first role.
    void committed(std::string_view path, const Document* after) const override {
      lookup.forget(path);
      if (ledger && after) record_role(path, after->fields);
    }
    void changes_lost() const override { lookup.forget_all(); }
    void record_role(std::string_view path, const Map& fields) const {
      // Only top-level profiles count. "users/u1" gives uid "u1", while "users/u1/notes/n1" has a
      // slash after the prefix and is skipped.
      if (path.rfind("users/", 0) != 0 || path.find('/', 6) != std::string_view::npos) return;
      auto it = fields.find("role");
      const auto* role = it == fields.end() ? nullptr : std::get_if<std::string>(&it->second.v);
      // A role that is not text, or is anything other than student or teacher, is not recorded.
      if (role && (*role == "student" || *role == "teacher")) ledger->record(std::string(path.substr(6)), *role);
    }
    int64_t max_documents(std::string_view collection_path) const override {
      return rules.max_documents(collection_path);
    }
    int64_t max_documents(const Caller& caller, std::string_view collection_path) const override {
      return rules.max_documents(caller, collection_path);
    }
    std::unique_ptr<uvo::rules::RoleLedger> ledger;
    uvo::rules::DatabaseLookup lookup;
    uvo::rules::AccessRules rules;
  };
  std::unique_ptr<uvo::rules::RoleLedger> ledger;
  const std::string database = services.config ? services.config->setting(uvo::postgres::kDatabaseSetting) : "";
  // With a PostgreSQL database the shared ledger is required, and failing to open it stops
  // registration. Otherwise a SQLite file in the data directory is tried; if that fails, the error
  // is only logged and the rules run without a ledger.
  if (uvo::postgres::is_postgres_url(database)) {
    auto opened = uvo::rules::RoleLedger::open_postgres(database);
    if (!opened.ok()) return error(Code::kUnavailable, "rules: " + opened.status().message);
    ledger = std::move(opened.value());
  } else if (services.config && !services.config->data_dir.empty()) {
    auto opened = uvo::rules::RoleLedger::open(services.config->data_dir + "/roles.db");
    if (opened.ok())
      ledger = std::move(opened.value());
    else
      std::cerr << "uvo-backend: " << opened.status().message << "\n";
  }
  auto installed = std::make_shared<Installed>(services.database, std::move(ledger));
  // A new ledger starts from the profiles that exist.
  if (installed->ledger && installed->ledger->empty() && services.database) {
    // A query naming only the users collection reads every profile. If it fails, the ledger stays
    // empty, so the next registration tries the refill again.
    Query all;
    all.collection = "users";
    if (auto users = services.database->run_query(all); users.ok()) {
      for (const auto& d : users.value()) installed->record_role(d.path, d.fields);
    }
  }
  services.set_rules(installed);

  // A deleted account's own documents: its songs, notes and labels, the profile and coin balance (the
  // client normally deletes those two itself just before) and a teacher's directory entry.
  if (Database* db = services.database) {
    // The subcollections are removed first. The three top-level documents are then deleted in one
    // commit, and the results of both steps are discarded.
    services.add_account_deleted_hook([db](const std::string& uid) {
      for (const char* sub : {"songs", "notes", "noteLabels"}) (void)delete_collection(*db, "users/" + uid + "/" + sub);
      std::vector<Write> writes;
      for (std::string path : {"users/" + uid, "uvoCoinBalances/" + uid, "teachers/" + uid}) {
        Write w;
        w.kind = Write::Kind::kDelete;
        w.path = path;
        writes.push_back(std::move(w));
      }
      (void)db->commit(std::move(writes));
    });
  }
  return Status::Ok();
}

}  // namespace uvo::backend
