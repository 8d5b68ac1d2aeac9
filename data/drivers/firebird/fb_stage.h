// Rows handed to the engine through an external table: the rows of a batch are written to a file
// in the engine's own record layout, and one INSERT ... SELECT moves them into the table. Text
// values then reach the table without the engine validating every parameter on its way in (the
// per-parameter cost that makes a parameterised insert several times slower than INSERT ...
// SELECT for a table with many text columns).
//
// The file carries exactly the bytes a parameterised insert would store: each value is converted
// to the column's type by the same code that fills an insert's parameters, and a row whose values
// would need the engine's own handling (text longer in characters than its column, a value that
// does not fit) is not staged at all: the caller inserts such a batch row by row.
#pragma once
#include <firebird/Interface.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/driver.h"
#include "data/drivers/firebird/fb_stage_folder.h"
#include "data/drivers/firebird/fb_types.h"

namespace bm::data::firebird {

class FbSession;
class FbStatement;

// One external table for the columns of one prepared insert, created when it is first needed and
// dropped when the stage goes.
class Stage {
 public:
  // `insert` is the prepared per-row insert whose parameters name the columns' types.
  Stage(FbSession& session, const std::string& table, const std::vector<std::string>& columns,
        Firebird::IMessageMetadata* insert_params);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Whether these columns can be staged at all (no blobs, arrays or unknown character sets), and
  // the stage table was created and read back correctly. False for good after any doubt.
  bool usable() const { return usable_; }

  // Writes the rows to the stage file; false (nothing to insert) when a row cannot be staged
  // exactly.
  bool write(const std::vector<std::vector<Value>>& rows);
  // Moves the written rows into the table in the session's transaction. Raises the engine's error
  // (the statement is undone as a whole) or when the count moved differs from the rows written.
  void insert(size_t rows);

 private:
  struct Slot {
    unsigned offset = 0;  // in the file's record
    unsigned size = 0;    // bytes of the value in the record
    unsigned null_offset = 0;
    unsigned chars = 0;   // characters the column holds (text)
    bool multibyte = false;
  };
  bool plan(Firebird::IMessageMetadata* params);
  void create(const std::string& ddl);
  bool probe();
  void drop();
  std::string column_list() const;
  std::string picks(const std::string& nulls) const;
  bool stage_row(const std::vector<Value>& row, unsigned char* record);

  FbSession& session_;
  std::string table_;
  std::vector<std::string> columns_;
  std::string name_;  // the external table
  std::string file_;
  std::unique_ptr<StageFilesInUse> files_;  // the folder of stage files, while this stage lives
  bool usable_ = false;
  bool created_ = false;
  MessageBuffer values_;  // converts a row's values as an insert's parameters would be
  std::vector<Slot> slots_;
  std::vector<std::string> types_;  // column types in SQL, for the external table
  unsigned record_length_ = 0;
  std::string nulls_;  // the NULLs of the rows written last, per column
  // The moves prepared so far, by their columns' NULLs.
  std::map<std::string, std::unique_ptr<FbStatement>> moves_;
};

}  // namespace bm::data::firebird
