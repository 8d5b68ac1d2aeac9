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
  // `copy_target`: rows are copied into this database; only then may the engine read stage files
  // (and only from this run's stage folder).
  FbSession(const std::string& path, const std::string& user, const std::string& password,
            bool copy_target = false);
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
  std::vector<std::string> drop_leftover_work_tables() override;
  std::string take_notice() override;
  // Inserts of many rows go through a stage file where the engine allows it (see fb_stage.h).
  std::unique_ptr<Statement> prepare_insert(const std::string& table,
                                            const std::vector<std::string>& columns) override;

  // Staging: whether this session may stage rows at all; whether a stage file may be written now
  // (inside a transaction that has not read one yet: the engine keeps a file it read open until
  // the transaction ends); that a transaction read one; a stage table to drop when the session
  // closes (its drop found it still in use).
  bool stage_allowed() const { return staging_; }
  bool stage_free() const { return staging_ && transaction_ && !stage_open_; }
  void stage_opened() { stage_open_ = true; }
  void drop_later(const std::string& table) { stale_stages_.push_back(table); }
  void count_staged(int64_t rows) { staged_rows_ += rows; }
  // Rows this session inserted through a stage.
  int64_t staged_rows() const { return staged_rows_; }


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
  bool staging_ = false;
  bool wanted_stage_ = false;  // a copy target without a stage folder
  bool stage_open_ = false;
  int64_t staged_rows_ = 0;
  std::vector<std::string> stale_stages_;
};

}  // namespace bm::data::firebird
