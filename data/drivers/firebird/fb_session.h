#pragma once
#include <firebird/Interface.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/driver.h"

namespace bm::data::firebird {

class FbSession : public Session {
 public:
  FbSession(const std::string& path, const std::string& user, const std::string& password);
  ~FbSession() override;

  std::unique_ptr<Statement> prepare(const std::string& sql) override;
  void begin() override;
  void commit() override;
  void rollback() override;
  bool in_transaction() const override { return transaction_ != nullptr; }
  TableInfo describe_table(const std::string& table) override;
  void call_procedure(const std::string& name,
                      const std::vector<std::pair<std::string, Value>>& params) override;
  std::string quote_identifier(const std::string& name) const override;


  Firebird::IAttachment* attachment() const { return attachment_; }
  // The explicit transaction, or null outside begin()/commit().
  Firebird::ITransaction* transaction() const { return transaction_; }
  unsigned dialect() const { return dialect_; }
  // How many catalogue queries this session has run (describing tables and procedures).
  int64_t catalog_queries() const { return catalog_queries_; }

 private:
  // Runs a catalog query with text parameters and returns its rows as text.
  std::vector<std::vector<Value>> catalog(const std::string& sql, const std::vector<Value>& params);

  // The input parameters of a procedure, in order, from the catalogue.
  const std::vector<std::string>& procedure_inputs(const std::string& proc);

  // Each procedure called on this connection is described once: a re-apply calls one procedure
  // per document line. A call that fails forgets the description (the procedure may have been
  // replaced).
  std::map<std::string, std::vector<std::string>> procedure_inputs_;
  Firebird::IAttachment* attachment_ = nullptr;
  Firebird::ITransaction* transaction_ = nullptr;
  unsigned dialect_ = 3;
  int64_t catalog_queries_ = 0;
};

}  // namespace bm::data::firebird
