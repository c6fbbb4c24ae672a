// Installs the access rules on the server.
#include <memory>

#include "uvo/backend/services.h"
#include "uvo/rules/access_rules.h"

namespace uvo::backend {

void register_rules(Services& services) {
  struct Installed final : public Rules {
    explicit Installed(Database* db) : lookup(db), rules(lookup, [this](std::string_view path) { lookup.forget(path); }) {}
    bool allow(const Caller& caller, Operation op, std::string_view path, const Document* existing,
               const Document* incoming) const override {
      return rules.allow(caller, op, path, existing, incoming);
    }
    bool redact(const Caller& caller, std::string_view path, Map& fields) const override {
      return rules.redact(caller, path, fields);
    }
    int64_t max_documents(std::string_view collection_path) const override {
      return rules.max_documents(collection_path);
    }
    uvo::rules::DatabaseLookup lookup;
    uvo::rules::AccessRules rules;
  };
  services.set_rules(std::make_shared<Installed>(services.database));
}

}  // namespace uvo::backend
