// Copy jobs: pairing, modes, both abort switches, what stays committed, open states.
#include "tests/data/conformance.h"

namespace bm::test {
namespace {

using data::BatchMode;
using data::BatchMove;
using data::DbError;
using data::Query;
using data::Table;

class CopyJob : public Conformance {
 protected:
  void SetUp() override {
    // Conformance::SetUp has to run first, because new_database and exec need the backend and the
    // main connection it sets up.
    Conformance::SetUp();
    src_conn = new_database("source");
    exec("CREATE TABLE BUYER (BUYER_ID INTEGER NOT NULL PRIMARY KEY, BUYERNAME VARCHAR(30), "
         "TEL VARCHAR(20))",
         src_conn.get());
    // Without a connection argument, exec runs on conn, the destination. ALLOWUSE has a default
    // and FST_MONEY allows NULL, so tests can see what unpaired fields receive.
    exec("CREATE TABLE BAS_CLIENT (CLIENT_NO INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), "
         "TEL VARCHAR(20), ALLOWUSE INTEGER DEFAULT 1, FST_MONEY NUMERIC(9,2))");
    // The source query has no SQL yet. Each test sets it with set_sql before calling execute.
    source = std::make_unique<Query>("btQuery2", *src_conn);
    table = std::make_unique<Table>("Table2", *conn, "BAS_CLIENT");
    job.source = source.get();
    job.destination = table.get();
  }

  // Inserts ids from..to inclusive. For example, add_buyers(1, 3) gives buyer1..buyer3 with TEL
  // 1001..1003.
  void add_buyers(int from, int to) {
    for (int i = from; i <= to; ++i)
      exec("INSERT INTO BUYER (BUYER_ID, BUYERNAME, TEL) VALUES (" + std::to_string(i) +
               ", 'buyer" + std::to_string(i) + "', '" + std::to_string(1000 + i) + "')",
           src_conn.get());
  }

  std::unique_ptr<data::Connection> src_conn;
  std::unique_ptr<Query> source;
  std::unique_ptr<Table> table;
  // One job serves the whole test. Mappings, mode, abort switches and commit_count stay set across
  // later execute calls.
  BatchMove job{"BatchMove2"};
};

TEST_F(CopyJob, MappingLinesFillNamedFieldsAndLeaveTheRestAtDefault) {
  add_buyers(1, 3);
  source->set_sql("SELECT BUYER_ID, BUYERNAME, TEL FROM BUYER");
  // "dest=source" pairs two names, and a lone name pairs equal names. The lower-case "buyername"
  // must still find BUYERNAME.
  job.mappings = {"CLIENT_NO=BUYER_ID", "NAME=buyername", "TEL"};
  auto stats = job.execute(&port);
  EXPECT_EQ(stats.read, 3);
  EXPECT_EQ(stats.inserted, 3);
  EXPECT_EQ(stats.left_out(), 0);
  // ALLOWUSE comes from its column default. FST_MONEY is unpaired, so it reads as empty text,
  // meaning NULL.
  EXPECT_EQ(rows("SELECT CLIENT_NO, NAME, TEL, ALLOWUSE, FST_MONEY FROM BAS_CLIENT ORDER BY CLIENT_NO"),
            (Rows{{"1", "buyer1", "1001", "1", ""},
                  {"2", "buyer2", "1002", "1", ""},
                  {"3", "buyer3", "1003", "1", ""}}));
  // Passing the port makes the job report progress to it.
  EXPECT_GT(port.progress_calls, 0);
}

TEST_F(CopyJob, WithoutMappingLinesFieldsPairByPositionWhereTheNamesAgree) {
  add_buyers(1, 2);
  // No mapping lines: positions 0 and 1 carry the names CLIENT_NO and NAME, which are the
  // destination's first two fields.
  source->set_sql("SELECT BUYER_ID AS CLIENT_NO, BUYERNAME AS NAME FROM BUYER");
  job.execute();
  EXPECT_EQ(rows("SELECT CLIENT_NO, NAME, TEL FROM BAS_CLIENT ORDER BY CLIENT_NO"),
            (Rows{{"1", "buyer1", ""}, {"2", "buyer2", ""}}));

  // The same names in another order pair by name: the telephone does not land in NAME.
  exec("DELETE FROM BAS_CLIENT");
  // The same names in a different order must still pair by name.
  source->set_sql("SELECT TEL, BUYERNAME AS NAME, BUYER_ID AS CLIENT_NO FROM BUYER");
  job.execute();
  EXPECT_EQ(rows("SELECT CLIENT_NO, NAME, TEL FROM BAS_CLIENT ORDER BY CLIENT_NO"),
            (Rows{{"1", "buyer1", "1001"}, {"2", "buyer2", "1002"}}));

  // Refused before any row, naming the fields: two different names at one position, and a
  // source with more fields than the destination (the extra ones would be lost).
  struct Case {
    const char* sql;
    // Texts the error message must contain, quotes included.
    std::vector<std::string> named;
  } cases[] = {
      {"SELECT BUYER_ID, BUYERNAME AS NAME FROM BUYER", {"'BUYER_ID'", "'CLIENT_NO'"}},
      {"SELECT BUYER_ID AS CLIENT_NO, BUYERNAME AS NAME, TEL, 1 AS ALLOWUSE, 0 AS FST_MONEY, TEL AS EXTRA FROM BUYER",
       {"'EXTRA'"}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty table, so the count check afterwards shows that nothing was
    // written.
    exec("DELETE FROM BAS_CLIENT");
    source->set_sql(c.sql);
    try {
      job.execute();
      // Reaching this line means the job accepted a case it must refuse.
      ADD_FAILURE() << c.sql;
    } catch (const DbError& e) {
      for (const auto& name : c.named) EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      // Every refusal also names the job.
      EXPECT_NE(std::string(e.what()).find("BatchMove2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BAS_CLIENT"), "0");
  }
}

TEST_F(CopyJob, BadParametersAndUnknownFieldsFailWithTheirNames) {
  add_buyers(1, 1);
  // A job with neither a source nor a destination fails with this fixed message.
  BatchMove empty("BatchMove9");
  try {
    empty.execute();
    FAIL();
  } catch (const DbError& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid batch move parameters");
  }
  source->set_sql("SELECT BUYER_ID, BUYERNAME FROM BUYER");
  // One unknown name on each side of a mapping line. Each must appear, quoted, in the error.
  for (auto mapping : {"NO_SUCH_DEST=BUYERNAME", "NAME=NO_SUCH_SRC"}) {
    job.mappings = {"CLIENT_NO=BUYER_ID", mapping};
    try {
      job.execute();
      FAIL() << mapping;
    } catch (const DbError& e) {
      std::string field = std::string(mapping).find("DEST") != std::string::npos ? "NO_SUCH_DEST"
                                                                                  : "NO_SUCH_SRC";
      EXPECT_NE(std::string(e.what()).find("'" + field + "'"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BAS_CLIENT"), "0");
  // A failed job leaves both datasets closed, as they were before it ran.
  EXPECT_FALSE(source->active());
  EXPECT_FALSE(table->active());
}

TEST_F(CopyJob, KeyViolationInAppendModeWithEachAbortSetting) {
  add_buyers(1, 5);
  // Key 3 already exists, and the source is ordered, so the third source row is the duplicate.
  exec("INSERT INTO BAS_CLIENT (CLIENT_NO, NAME) VALUES (3, 'kept')");
  source->set_sql("SELECT BUYER_ID, BUYERNAME FROM BUYER ORDER BY BUYER_ID");
  job.mappings = {"CLIENT_NO=BUYER_ID", "NAME=BUYERNAME"};

  // Abort on: the job stops at the third row; the two rows before it stay committed.
  try {
    job.execute();
    FAIL() << "the duplicate key must stop the job";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::KeyViolation) << e.what();
  }
  // Rows 1 and 2 stay committed, and the existing row 3 is unchanged.
  EXPECT_EQ(rows("SELECT CLIENT_NO, NAME FROM BAS_CLIENT ORDER BY CLIENT_NO"),
            (Rows{{"1", "buyer1"}, {"2", "buyer2"}, {"3", "kept"}}));

  // Abort off: the duplicate is left out, named by its key, and the job goes on.
  exec("DELETE FROM BAS_CLIENT WHERE CLIENT_NO <> 3");
  job.abort_on_key_violation = false;
  auto stats = job.execute();
  EXPECT_EQ(stats.inserted, 4);
  EXPECT_EQ(stats.left_out_key, 1);
  ASSERT_EQ(stats.rejected.size(), 1u);
  // A rejected row records its key as FIELD=value and its 1-based source position: the third row
  // read.
  EXPECT_EQ(stats.rejected[0].key, "CLIENT_NO=3");
  EXPECT_EQ(stats.rejected[0].source_row, 3);
  EXPECT_EQ(scalar("SELECT NAME FROM BAS_CLIENT WHERE CLIENT_NO = 3"), "kept");
  // Four rows inserted plus the kept row 3 gives 5.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BAS_CLIENT"), "5");
}

TEST_F(CopyJob, AppendUpdateOverwritesMatchingRowsAndInsertsTheRest) {
  add_buyers(1, 3);
  exec("INSERT INTO BAS_CLIENT (CLIENT_NO, NAME, TEL, FST_MONEY) VALUES (2, 'old', '9', 5)");
  source->set_sql("SELECT BUYER_ID, BUYERNAME FROM BUYER");
  job.mode = BatchMode::AppendUpdate;
  // Both switches are off, so no row stops the job.
  job.abort_on_key_violation = job.abort_on_problem = false;
  job.mappings = {"CLIENT_NO=BUYER_ID", "NAME=BUYERNAME"};
  auto stats = job.execute();
  EXPECT_EQ(stats.inserted, 2);
  EXPECT_EQ(stats.updated, 1);
  // Only the paired fields of the matching row change.
  EXPECT_EQ(rows("SELECT CLIENT_NO, NAME, TEL, FST_MONEY FROM BAS_CLIENT ORDER BY CLIENT_NO"),
            (Rows{{"1", "buyer1", "", ""}, {"2", "buyer2", "9", "5.00"}, {"3", "buyer3", "", ""}}));
}

TEST_F(CopyJob, ValuesThatDoNotFitAreNeverWrittenCut) {
  add_buyers(1, 4);
  // Row 2 has a name of 12 characters for a column of 10; row 4 one of 6 Chinese characters.
  exec("UPDATE BUYER SET BUYERNAME = 'abcdefghijkl' WHERE BUYER_ID = 2", src_conn.get());
  // Six characters fit in ten, so this row must be written whole.
  exec("UPDATE BUYER SET BUYERNAME = '一二三四五六' WHERE BUYER_ID = 4", src_conn.get());
  source->set_sql("SELECT BUYER_ID, BUYERNAME FROM BUYER ORDER BY BUYER_ID");
  job.mappings = {"CLIENT_NO=BUYER_ID", "NAME=BUYERNAME"};

  try {
    job.execute();
    FAIL() << "abort on problem stops the job";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ValueProblem);
    EXPECT_NE(std::string(e.what()).find("NAME"), std::string::npos) << e.what();
  }
  // The job stopped at row 2, so only row 1 had been committed.
  EXPECT_EQ(rows("SELECT CLIENT_NO FROM BAS_CLIENT"), (Rows{{"1"}}));

  exec("DELETE FROM BAS_CLIENT");
  job.abort_on_problem = false;
  auto stats = job.execute();
  // Four rows minus the rejected row 2 gives 3.
  EXPECT_EQ(stats.inserted, 3);
  EXPECT_EQ(stats.left_out_value, 1);
  ASSERT_EQ(stats.rejected.size(), 1u);
  EXPECT_EQ(stats.rejected[0].key, "CLIENT_NO=2");
  EXPECT_EQ(rows("SELECT CLIENT_NO, NAME FROM BAS_CLIENT ORDER BY CLIENT_NO"),
            (Rows{{"1", "buyer1"}, {"3", "buyer3"}, {"4", "一二三四五六"}}));
}

TEST_F(CopyJob, NumbersAndDatesThatDoNotFitAreLeftOut) {
  exec("CREATE TABLE SRC (ID INTEGER, AMOUNT VARCHAR(20), AT_TEXT VARCHAR(20))", src_conn.get());
  exec("CREATE TABLE DST (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT NUMERIC(9,2), QTY SMALLINT, "
       "AT_TIME TIMESTAMP)");
  struct Case {
    const char* amount;
    const char* at;
    bool fits;
  } cases[] = {
      {"12.5", "2011-03-01", true},       {"12.345", "2011-03-01", false},  // fraction lost
      {"abc", "2011-03-01", false},                                          // not a number
      {"", "2011-03-01 08:00:00", true},                                     // empty: NULL
      {"1", "2011-02-30", false},                                            // no such day
      {"99999999999", "2011-03-01", false},                                  // out of range
  };
  // Ids number the cases from 1, so a case matches a rejected key "ID=n".
  int id = 0;
  for (const auto& c : cases)
    exec("INSERT INTO SRC (ID, AMOUNT, AT_TEXT) VALUES (" + std::to_string(++id) + ", '" + c.amount +
             "', '" + c.at + "')",
         src_conn.get());
  Table dst("Table9", *conn, "DST");
  source->set_sql("SELECT ID, AMOUNT, AT_TEXT FROM SRC ORDER BY ID");
  job.destination = &dst;
  // AT_TIME=AT_TEXT makes the job turn text into a timestamp. "2011-02-30" must be rejected, not
  // moved to another day.
  job.mappings = {"ID", "AMOUNT", "AT_TIME=AT_TEXT"};
  job.abort_on_problem = false;
  auto stats = job.execute();
  id = 0;
  Rows expected_rows;
  for (const auto& c : cases) {
    ++id;
    bool rejected = false;
    // A case counts as rejected when any entry has its key.
    for (const auto& r : stats.rejected) rejected = rejected || r.key == "ID=" + std::to_string(id);
    EXPECT_EQ(rejected, !c.fits) << c.amount << " / " << c.at;
  }
  // Only cases 1 and 4 arrive. "12.5" is stored as 12.50, a date alone reads as midnight, and
  // empty text becomes NULL.
  EXPECT_EQ(rows("SELECT ID, AMOUNT, AT_TIME FROM DST ORDER BY ID"),
            (Rows{{"1", "12.50", "2011-03-01 00:00:00"}, {"4", "", "2011-03-01 08:00:00"}}));
}

TEST_F(CopyJob, AFailingRowInTheMiddleOfABatchKeepsExactlyTheEarlierRows) {
  // Many rows in one batch; a duplicate far into it.
  exec("CREATE TABLE MANY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))", src_conn.get());
  // One parameterised insert is reused for all 700 rows.
  data::Query ins("Query1", *src_conn);
  ins.set_sql("INSERT INTO MANY (ID, NAME) VALUES (:ID, :NAME)");
  for (int i = 1; i <= 700; ++i) {
    ins.set_param("ID", int64_t{i});
    ins.set_param("NAME", "n" + std::to_string(i));
    ins.exec_sql();
  }
  exec("INSERT INTO BAS_CLIENT (CLIENT_NO, NAME) VALUES (517, 'there')");
  source->set_sql("SELECT ID AS CLIENT_NO, NAME FROM MANY ORDER BY ID");
  // Commits every 100 rows, so the duplicate 517 falls inside the batch 501..600.
  job.commit_count = 100;
  EXPECT_THROW(job.execute(), DbError);
  // Rows 1..516 plus the existing 517 make 517. The unfinished batch is kept up to the failing
  // row, not cut back to 500.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BAS_CLIENT"), "517");
  EXPECT_EQ(scalar("SELECT MAX(CLIENT_NO) FROM BAS_CLIENT WHERE CLIENT_NO <> 517"), "516");
  // The connection is usable afterwards, outside any transaction.
  exec("INSERT INTO BAS_CLIENT (CLIENT_NO, NAME) VALUES (9999, 'after')");
  // Closing before the read checks that the later insert was committed rather than held open.
  conn->close();
  EXPECT_EQ(scalar("SELECT NAME FROM BAS_CLIENT WHERE CLIENT_NO = 9999"), "after");
}

TEST_F(CopyJob, OpenStatesAreRestored) {
  add_buyers(1, 2);
  source->set_sql("SELECT BUYER_ID AS CLIENT_NO, BUYERNAME AS NAME FROM BUYER ORDER BY BUYER_ID");
  job.execute();
  EXPECT_FALSE(source->active());
  EXPECT_FALSE(table->active());

  exec("DELETE FROM BAS_CLIENT");
  source->open();
  // The source is moved past its first row, yet the job must still copy both rows.
  source->next();  // the job still starts from the first row
  table->open();
  auto stats = job.execute();
  EXPECT_EQ(stats.inserted, 2);
  // Datasets the caller opened stay open after the job.
  EXPECT_TRUE(source->active());
  EXPECT_TRUE(table->active());
}

}  // namespace
}  // namespace bm::test
