// The stand-in's parser: what it understands of a statement, or how it refuses it.
#include <gtest/gtest.h>

#include "standin/sql_parser.h"
#include "data/error.h"

namespace bm::data::standin {
namespace {

// An empty error means the SQL must parse to tree. Otherwise parsing must throw a DbError whose
// message contains error.
struct ParseCase {
  std::string sql;
  std::string tree;   // the tree's summary, when it parses
  std::string error;  // else a fragment of the error
};

// Passes through parse lambdas that already return the summary string; any other result goes
// through summary.
std::string summary_of(const std::string& s) { return s; }
template <typename Tree>
std::string summary_of(const Tree& tree) { return summary(tree); }

// Tokenizes each case, parses it with the given function, and checks either the summary or the
// error fragment. SCOPED_TRACE tags every failure with its SQL.
template <typename Parse>
void check_cases(const std::vector<ParseCase>& cases, Parse parse) {
  for (auto& c : cases) {
    SCOPED_TRACE(c.sql);
    Tokens t = tokenize(c.sql);
    // The parser spans tokens 0 to t.size() - 1 and also receives the source text.
    Parser p(t, 0, t.size() - 1, c.sql);
    if (c.error.empty()) {
      EXPECT_EQ(summary_of(parse(p, t)), c.tree);
    } else {
      try {
        parse(p, t);
        ADD_FAILURE() << "parsed";
      } catch (const DbError& e) {
        // Matched as a substring, so a case may give only the stable start of a message, such as
        // "Incorrect syntax near" where the quoted token is not fixed.
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
    }
  }
}

TEST(SqlParser, AlterTable) {
  const std::string cannot = "The SQL Server stand-in cannot emulate ";
  // Summaries drop the schema and brackets (dbo.[k] becomes k), COLLATE, CLUSTERED, NONCLUSTERED,
  // DESC, WITH (FILLFACTOR ...) and ON [PRIMARY], and list NOT NULL before DEFAULT whatever the
  // source order. DROP without a kind reads as DROP CONSTRAINT, while a DROP that mixes
  // constraints and columns is refused.
  check_cases(
      {
          {"ALTER TABLE dbo.[k] ADD name VARCHAR(10) DEFAULT('A') NOT NULL, n int NULL;",
           "ALTER TABLE k ADD column name varchar(10) NOT NULL DEFAULT [('A')]; column n int NULL", ""},
          {"ALTER TABLE buyer ADD buyid INT IDENTITY(-1, -2) CONSTRAINT pk PRIMARY KEY CLUSTERED",
           "ALTER TABLE buyer ADD column buyid int IDENTITY(-1,-2) PK pk(buyid)", ""},
          {"ALTER TABLE k ADD flag int CONSTRAINT df_f DEFAULT 1 WITH VALUES",
           "ALTER TABLE k ADD column flag int DEFAULT df_f [1] WITH VALUES", ""},
          {"ALTER TABLE k WITH NOCHECK ADD CONSTRAINT pk_k PRIMARY KEY NONCLUSTERED (a, b DESC) WITH (FILLFACTOR = 90) "
           "ON [PRIMARY], CONSTRAINT df DEFAULT (getdate()) FOR d, UNIQUE (c)",
           "ALTER TABLE k ADD PK pk_k(a,b); DEFAULT df [(getdate())] FOR d; UQ(c)", ""},
          {"ALTER TABLE k DROP COLUMN a, [b]", "ALTER TABLE k DROP COLUMN a,b", ""},
          {"ALTER TABLE k DROP CONSTRAINT df_a, pk_k", "ALTER TABLE k DROP CONSTRAINT df_a,pk_k", ""},
          {"ALTER TABLE k DROP df_a", "ALTER TABLE k DROP CONSTRAINT df_a", ""},
          {"ALTER TABLE k ALTER COLUMN a numeric(12, 2) COLLATE Chinese_PRC_CI_AS NOT NULL",
           "ALTER TABLE k ALTER COLUMN a numeric(12,2) NOT NULL", ""},
          {"ALTER TABLE k DISABLE TRIGGER ALL", "ALTER TABLE k DISABLE TRIGGER ALL", ""},
          {"ALTER TABLE k ENABLE TRIGGER t1, t2", "ALTER TABLE k ENABLE TRIGGER t1,t2", ""},
          {"ALTER TABLE k NOCHECK CONSTRAINT ALL", "ALTER TABLE k NOCHECK CONSTRAINT ALL", ""},
          // Forms SQL Server knows and the stand-in does not.
          {"ALTER TABLE k ADD c AS a + 1", "", cannot + "computed columns."},
          {"ALTER TABLE k ADD CONSTRAINT ck CHECK (a > 0)", "", cannot + "ALTER TABLE ... ADD CHECK."},
          {"ALTER TABLE k ADD r int REFERENCES other (id)", "", cannot + "FOREIGN KEY constraints."},
          {"ALTER TABLE k DROP COLUMN IF EXISTS a", "", cannot + "DROP COLUMN IF EXISTS."},
          {"ALTER TABLE k DROP CONSTRAINT a, COLUMN b", "", cannot + "ALTER TABLE ... DROP of several kinds"},
          {"ALTER TABLE k ALTER COLUMN a ADD ROWGUIDCOL", "", cannot + "ALTER COLUMN ... ADD."},
          {"ALTER TABLE k SWITCH TO other", "", cannot + "ALTER TABLE ... SWITCH."},
          {"ALTER TABLE k REBUILD", "", cannot + "ALTER TABLE ... REBUILD."},
          // Text SQL Server does not read either.
          {"ALTER TABLE k ADD", "", "Incorrect syntax near"},
          {"ALTER TABLE k ADD CONSTRAINT c int", "", "Incorrect syntax near 'int'."},
          {"ALTER TABLE k ADD a int b int", "", "Incorrect syntax near 'b'."},
          {"ALTER TABLE k ADD a int IDENTITY(1)", "", "Incorrect syntax near ')'."},
          {"ALTER TABLE k ADD DEFAULT 1 a", "", "Incorrect syntax near 'a'."},
          {"ALTER TABLE k DROP COLUMN a b", "", "Incorrect syntax near 'b'."},
          {"ALTER TABLE k ALTER COLUMN a int NOT NULL DEFAULT 1", "", "Incorrect syntax near the keyword 'DEFAULT'."},
          {"ALTER TABLE k FROBNICATE", "", "Incorrect syntax near 'FROBNICATE'."},
          {"ALTER TABLE k ADD a nosuchtype", "", "Column, parameter, or variable #"},
      },
      [](Parser& p, const Tokens&) { return p.alter_table(); });
}

// Routine bodies are kept as raw text in brackets. WITH RECOMPILE, EXECUTE AS, SCHEMABINDING and
// NOT FOR REPLICATION leave no trace, PROC reads as PROCEDURE, and FOR and AFTER triggers both
// summarize as an uppercased event list.
TEST(SqlParser, RoutineHeaders) {
  const std::string cannot = "The SQL Server stand-in cannot emulate ";
  check_cases(
      {
          {"CREATE PROCEDURE dbo.p_move @shop varchar(10) = 'A1', @n int OUTPUT, @d datetime=NULL\nAS\nSELECT 1",
           "CREATE PROCEDURE p_move @shop varchar(10)='A1' @n int OUTPUT @d datetime=NULL AS [SELECT 1]", ""},
          {"CREATE PROC p (@a int) WITH RECOMPILE, EXECUTE AS OWNER AS BEGIN RETURN @a END",
           "CREATE PROCEDURE p @a int AS [BEGIN RETURN @a END]", ""},
          {"ALTER PROCEDURE p AS SET NOCOUNT ON;", "ALTER PROCEDURE p AS [SET NOCOUNT ON;]", ""},
          {"CREATE FUNCTION f_add(@a numeric(12,2), @b int) RETURNS numeric(14,2) WITH SCHEMABINDING AS "
           "BEGIN RETURN @a + @b END",
           "CREATE FUNCTION f_add @a numeric(12,2) @b int RETURNS numeric(14,2) AS [BEGIN RETURN @a + @b END]", ""},
          {"CREATE TRIGGER tr_stock ON dbo.stock FOR INSERT, update NOT FOR REPLICATION AS UPDATE s SET n = 1",
           "CREATE TRIGGER tr_stock ON stock INSERT,UPDATE AS [UPDATE s SET n = 1]", ""},
          {"ALTER TRIGGER tr ON stock AFTER DELETE AS RETURN", "ALTER TRIGGER tr ON stock DELETE AS [RETURN]", ""},
          {"CREATE VIEW v_sale (id, total) WITH SCHEMABINDING AS SELECT id, sum(n) FROM s GROUP BY id;",
           "CREATE VIEW v_sale (id,total) AS [SELECT id, sum(n) FROM s GROUP BY id]", ""},
          // Forms SQL Server knows and the stand-in does not.
          {"CREATE FUNCTION f() RETURNS TABLE AS RETURN SELECT 1 AS a", "", cannot + "table-valued functions."},
          {"CREATE FUNCTION f() RETURNS @t TABLE (a int) AS BEGIN RETURN END", "", cannot + "table-valued functions."},
          {"CREATE TRIGGER tr ON stock INSTEAD OF INSERT AS RETURN", "", cannot + "INSTEAD OF triggers."},
          {"CREATE TRIGGER tr ON DATABASE FOR CREATE_TABLE AS RETURN", "", cannot + "DDL triggers."},
          {"CREATE OR ALTER VIEW v AS SELECT 1 AS a", "", cannot + "CREATE OR ALTER."},
          {"CREATE PROCEDURE p;2 AS RETURN", "", cannot + "numbered procedures."},
          {"CREATE PROCEDURE p @t dbo.tvp READONLY AS RETURN", "", "Cannot find data type"},
          {"CREATE PROCEDURE p WITH NATIVE_COMPILATION AS RETURN", "", cannot + "the option WITH NATIVE_COMPILATION."},
          // Text SQL Server does not read either.
          {"ALTER TRIGGER tr INACTIVE", "", "Incorrect syntax near 'INACTIVE'."},
          {"CREATE TRIGGER tr ON stock AFTER SELECT AS RETURN", "", "Incorrect syntax near the keyword 'SELECT'."},
          {"CREATE PROCEDURE p @a int SELECT 1", "", "Incorrect syntax near the keyword 'SELECT'."},
          {"CREATE FUNCTION f(@a int) RETURNS int AS RETURN 1", "", "Incorrect syntax near the keyword 'RETURN'."},
          {"CREATE VIEW v AS", "", "Incorrect syntax near"},
          {"CREATE VIEW v (a, ) AS SELECT 1", "", "Incorrect syntax near ')'."},
      },
      [](Parser& p, const Tokens&) { return p.create_routine(); });
}

TEST(SqlParser, TablesIndexesAndDrops) {
  const std::string cannot = "The SQL Server stand-in cannot emulate ";
  // CREATE TABLE accepts a comma before the closing parenthesis, turns a column's own UNIQUE into
  // a UQ on that column, and keeps CHECK text raw. For indexes, only IGNORE_DUP_KEY survives among
  // the options, and a DROP INDEX name without a table takes it from ON, so ix2 ON dbo.stock reads
  // stock.ix2.
  check_cases(
      {
          {"CREATE TABLE dbo.stock (id int IDENTITY(1,1) NOT NULL CONSTRAINT pk_stock PRIMARY KEY CLUSTERED, "
           "code varchar(20) COLLATE Chinese_PRC_CI_AS NULL UNIQUE, n numeric(12,2) DEFAULT (0) CHECK (n >= 0), "
           "CONSTRAINT uq_code UNIQUE NONCLUSTERED (code, n) WITH (IGNORE_DUP_KEY = OFF) ON [PRIMARY], "
           "CHECK (id > 0),) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]",
           "CREATE TABLE stock (column id int IDENTITY(1,1) NOT NULL PK pk_stock(id); column code varchar(20) NULL "
           "UQ(code); column n numeric(12,2) DEFAULT [(0)] CHECK [n >= 0]; UQ uq_code(code,n); CHECK [id > 0])",
           ""},
          {"CREATE UNIQUE INDEX myindex ON Stocks_bak(书刊ID) WITH IGNORE_DUP_KEY ON [PRIMARY]",
           "CREATE UNIQUE INDEX myindex ON Stocks_bak(书刊ID) IGNORE_DUP_KEY", ""},
          {"CREATE NONCLUSTERED INDEX ix ON dbo.s (a DESC, b) INCLUDE (c) WITH (FILLFACTOR = 80, IGNORE_DUP_KEY = ON)",
           "CREATE INDEX ix ON s(a,b) IGNORE_DUP_KEY", ""},
          {"DROP TABLE IF EXISTS a, dbo.b;", "DROP TABLE IF EXISTS a,b", ""},
          {"DROP PROC p", "DROP PROCEDURE p", ""},
          {"DROP INDEX stock.ix_code, ix2 ON dbo.stock", "DROP INDEX stock.ix_code,stock.ix2", ""},
          // Forms SQL Server knows and the stand-in does not.
          {"CREATE TABLE #work (a int)", "", cannot + "temporary tables."},
          {"CREATE TABLE t (a int, b AS a * 2)", "", cannot + "computed columns."},
          {"CREATE TABLE t (a int, CONSTRAINT fk FOREIGN KEY (a) REFERENCES u (id))", "", cannot + "FOREIGN KEY"},
          {"CREATE INDEX ix ON t (a) WHERE a > 0", "", cannot + "filtered indexes."},
          {"CREATE UNIQUE INDEX ix ON t (a) WITH (DROP_EXISTING = ON)", "", cannot + "DROP_EXISTING."},
          {"CREATE COLUMNSTORE INDEX ix ON t (a)", "", cannot + "COLUMNSTORE indexes."},
          {"DROP SCHEMA s", "", cannot + "DROP SCHEMA."},
          // Text SQL Server does not read either.
          {"CREATE TABLE t ()", "", "Incorrect syntax near ')'."},
          {"CREATE TABLE t (CONSTRAINT pk PRIMARY KEY (a))", "", "Incorrect syntax near ')'."},
          {"CREATE TABLE t (a int) b", "", "Incorrect syntax near 'b'."},
          {"CREATE TABLE t (a int, DEFAULT 1 FOR a)", "", "Incorrect syntax near"},
          {"CREATE INDEX ix t (a)", "", "Incorrect syntax near 't'."},
          {"DROP TABLE a b", "", "Incorrect syntax near 'b'."},
          {"DROP NOTHING x", "", "Incorrect syntax near 'NOTHING'."},
      },
      [](Parser& p, const Tokens& t) -> std::string {
        // Chooses the parse method from the leading tokens. DROP goes to drop and TABLE as the
        // second word goes to create_table; everything else, including UNIQUE, NONCLUSTERED and
        // COLUMNSTORE, goes to create_index.
        if (t[0].is_word("DROP")) return summary(p.drop());
        if (t[1].is_word("TABLE")) return summary(p.create_table());
        return summary(p.create_index());
      });
}

// Batches: what each statement is, nested as its blocks, IF and WHILE nest it.
TEST(SqlParser, Batches) {
  // In batches, emulation refusals do not throw; they appear in the tree as REFUSED entries
  // followed by this prefix, and parsing continues.
  const std::string cannot = "The SQL Server stand-in cannot emulate ";
  struct BatchCase {
    std::string sql;
    std::vector<std::string> tree;  // one line per statement, two blanks per level
    std::string error;
  };
  // Statements may follow one another without semicolons. A bare procedure name is read as EXEC
  // only at the start of the batch, so after "SELECT 1;" it is a syntax error. Only an INSERT
  // whose single VALUES row is all markers shows "VALUES n markers". Each EXEC argument must be a
  // single value, so 'a' + 'b' fails at '+'. EXEC ( ... ) takes a string expression but not a
  // QUOTENAME call.
  const std::vector<BatchCase> cases = {
      {"DECLARE @df sysname, @sql nvarchar(300) SELECT @df = d.name FROM sys.default_constraints d "
       "IF @df IS NOT NULL BEGIN SET @sql = N'DROP ' + @df EXEC sp_executesql @sql END",
       {"DECLARE @df sysname, @sql nvarchar(300)", "SELECT [SELECT @df = d.name FROM sys.default_constraints d]",
        "IF [@df IS NOT NULL]", "  BEGIN", "    SET @sql = [N'DROP ' + @df]", "    EXEC sp_executesql [@sql]", "  END"},
       ""},
      // The heads of data changes; one row of markers alone lets the session store the values.
      {"INSERT INTO dbo.t (a, [b]) VALUES (?, ?); INSERT t VALUES (?, 1) INSERT t (a) SELECT x FROM u "
       "UPDATE s SET a = 1 FROM s JOIN c ON s.x = c.x DELETE FROM k WHERE a = 1",
       {"INSERT t (a,b) VALUES 2 markers", "INSERT t", "INSERT t (a)", "UPDATE s", "DELETE k"}, ""},
      {"WHILE @i < 3 BEGIN SET @i = @i + 1 IF @i = 2 BREAK ELSE CONTINUE END",
       {"WHILE [@i < 3]", "  BEGIN", "    SET @i = [@i + 1]", "    IF [@i = 2]", "      BREAK", "    ELSE",
        "      CONTINUE", "  END"},
       ""},
      {"SET IDENTITY_INSERT dbo.t ON SET NOCOUNT ON SET QUOTED_IDENTIFIER OFF SET DATEFORMAT ymd",
       {"SET IDENTITY_INSERT t ON", "SET NOCOUNT ON", "SET QUOTED_IDENTIFIER OFF", "SET DATEFORMAT ymd"}, ""},
      {"EXEC @r = dbo.p 'a', @n = -1, @o = @x OUTPUT, DEFAULT, ? EXECUTE ('SELECT ' + @c)",
       {"EXEC @r = p ['a'] @n=[-1] @o=[@x] OUTPUT DEFAULT [?]", "EXEC (['SELECT ' + @c])"}, ""},
      {"p_move 'a', 2", {"EXEC p_move ['a'] [2]"}, ""},
      {"DECLARE @n numeric(14,2) = dbo.f_add(1, 2) SET @n = dbo.f_add(@n, 1) RETURN",
       {"DECLARE @n numeric(14,2) = [dbo.f_add(1, 2)]", "SET @n = [dbo.f_add(@n, 1)]", "RETURN"}, ""},
      {"BEGIN TRAN TRUNCATE TABLE t COMMIT WORK ROLLBACK TRANSACTION",
       {"BEGIN TRANSACTION", "TRUNCATE TABLE t", "COMMIT", "ROLLBACK"}, ""},
      {"DISABLE TRIGGER ALL ON t ENABLE TRIGGER a, b ON DATABASE",
       {"DISABLE TRIGGER ALL ON t", "ENABLE TRIGGER a,b ON DATABASE"}, ""},
      {"CREATE DATABASE shop COLLATE Chinese_PRC_CI_AS DROP DATABASE IF EXISTS old DROP TABLE IF EXISTS a, b",
       {"CREATE DATABASE shop", "DROP DATABASE IF EXISTS old", "DROP TABLE IF EXISTS a,b"}, ""},
      {"IF 1 = 1 RETURN PRINT 'x' ALTER TABLE k DROP COLUMN a DROP TABLE k",
       {"IF [1 = 1]", "  RETURN", "PRINT ['x']", "ALTER TABLE k DROP COLUMN a", "DROP TABLE k"}, ""},
      // What the stand-in cannot emulate is said when it would run.
      {"SET ANSI_NULLS OFF SELECT 1 GOTO x", {"REFUSED " + cannot + "SET ANSI_NULLS OFF.", "SELECT [SELECT 1]",
                                               "REFUSED " + cannot + "GOTO."}, ""},
      {"DECLARE c CURSOR FOR SELECT 1", {"REFUSED " + cannot + "cursors.", "SELECT [SELECT 1]"}, ""},
      {"DECLARE @t TABLE (a int)", {"REFUSED " + cannot + "table and cursor variables."}, ""},
      {"UPDATE TOP (1) k SET a = 1", {"REFUSED " + cannot + "UPDATE TOP."}, ""},
      {"SET ROWCOUNT 10", {"REFUSED " + cannot + "SET ROWCOUNT."}, ""},
      // Text SQL Server does not read either: the whole batch fails before anything runs.
      {"BEGIN SELECT 1", {}, "Incorrect syntax near"},
      {"SELECT 1 END", {}, "Incorrect syntax near the keyword 'END'."},
      {"IF @a = 1", {}, "Incorrect syntax near"},
      {"SELECT 1 BREAK", {}, "Cannot use a BREAK statement outside the scope of a WHILE statement."},
      {"SET GENERATOR g TO 10", {}, "'GENERATOR' is not a recognized SET option."},
      {"EXEC p 'a' + 'b'", {}, "Incorrect syntax near '+'."},
      {"EXEC ('SELECT * FROM ' + QUOTENAME(@t))", {}, "Incorrect syntax near 'QUOTENAME'."},
      {"SELECT 1; p_move 'a'", {}, "Incorrect syntax near 'p_move'."},
      {"SET @a 1", {}, "Incorrect syntax near '1'."},
      {"SET NOCOUNT ON OFF", {}, "Incorrect syntax near"},
      {"DECLARE @a int 5", {}, "Incorrect syntax near '5'."},
      {"SET IDENTITY_INSERT t MAYBE", {}, "Incorrect syntax near 'MAYBE'."},
  };
  // Each case is parsed as one batch. A success must have been expected, and a thrown DbError must
  // have been expected and must contain the fragment.
  for (auto& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      ast::Batch b = parse_batch(c.sql);
      // EXPECT rather than ASSERT, so an unexpected parse still compares its summary and shows
      // what it produced.
      EXPECT_TRUE(c.error.empty()) << "parsed";
      std::string want;
      // Joins the expected lines with a newline between each pair and none at the end; an empty
      // list yields an empty string.
      for (auto& line : c.tree) want += (want.empty() ? "" : "\n") + line;
      EXPECT_EQ(summary(b.statements), want);
    } catch (const DbError& e) {
      EXPECT_FALSE(c.error.empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace bm::data::standin
