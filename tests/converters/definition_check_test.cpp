// Definitions are checked whole before a data module runs anything: every converter passes, and
// each kind of broken name is caught with a sentence that says where.
#include <gtest/gtest.h>

#include "converters/converter_dm.h"
#include "converters/definition_check.h"
#include "converters/registry.h"
#include "tests/support/recording_port.h"

namespace bm::converters {
namespace {

// Every registered definition must produce an empty list of problems. The converter's code is
// printed so that a failure names the definition that broke.
TEST(DefinitionCheck, EveryConverterCanRun) {
  for (const auto* d : all_converters())
    EXPECT_EQ(definition_problems(*d), std::vector<std::string>{}) << d->code;
}

// A small definition that can run; each case breaks one name.
ConverterDefinition sound() {
  // Declares exactly one name of each kind the checker resolves: work queries, a command object, a
  // job, a check box, a button, an execute-order entry and a custom step. Each step action refers
  // to one of them, so breaking any one name yields exactly one problem.
  ConverterDefinition d;
  d.code = "T";
  d.dm_class = "TDataT";
  d.source = {"TTOQIM", data::DriverKind::MSSQL, "t"};
  d.target = {"QIMDT", data::DriverKind::MSSQL, "qimbookep"};
  d.source_queries = {"btQry_Temp_S"};
  d.target_queries = {"btQry_Temp_D"};
  d.commands = {{"T_VIEW", true, {"CREATE VIEW v AS SELECT 1 AS a"}}};
  // The last member, {{"books"}}, is the job's feed and lists the table its SQL reads. Without it
  // the job would be reported as reading a table that is not counted.
  d.jobs = {{1, "select * from books", "BAS_BOOKINFO", {"book_id=bookid"}, {}, {}, {{"books"}}}};
  d.window.groups = {{"资料系统", {{"cbxbas_bookinfo", "图书资料"}}}};
  d.window.buttons = {{"btnStart", "第一步"}};
  d.execute_order = {{"cbxbas_bookinfo", {{1, "图书资料ok"}}}};
  d.steps["btnStart"] = {exec_show("btQry_Temp_S", "UPDATE books SET a=1"), guarded_command("T_VIEW"),
                         custom("renumber"), message("完成！")};
  d.custom["renumber"] = [](ConverterDM&) {};
  return d;
}

// Each case edits its own fresh copy of sound() and must produce exactly that one sentence. A
// break that gave two problems, or none, fails as well.
TEST(DefinitionCheck, EachBrokenNameIsNamed) {
  struct Case {
    const char* what;
    void (*breaks)(ConverterDefinition&);
    const char* problem;
  };
  const Case cases[] = {
      {"statement on an undeclared query",
       [](ConverterDefinition& d) { d.steps["btnStart"][0] = exec_show("btQryT", "UPDATE books SET a=1"); },
       "btnStart: no work query btQryT for \"UPDATE books SET a=1\""},
      {"undeclared command object", [](ConverterDefinition& d) { d.steps["btnStart"][1] = command("T_VIEW2"); },
       "btnStart: no command object T_VIEW2"},
      {"undeclared custom step", [](ConverterDefinition& d) { d.custom.clear(); },
       "btnStart: no custom step renumber"},
      {"execute order runs a missing job",
       [](ConverterDefinition& d) { d.execute_order[0].jobs.push_back({37, "进货退货主表资料ok"}); },
       "执  行: cbxbas_bookinfo runs BatchMove37, which is not declared"},
      {"execute order names a box the window lacks",
       [](ConverterDefinition& d) { d.execute_order.push_back({"cbxbas_client", {}}); },
       "执  行: no check box cbxbas_client on the window"},
      {"job declared twice", [](ConverterDefinition& d) { d.jobs.push_back(d.jobs[0]); }, "BatchMove1: declared twice"},
      {"job 1 into another table", [](ConverterDefinition& d) { d.jobs[0].table = "BAS_CLIENT"; },
       "BatchMove1: writes BAS_CLIENT, not BAS_BOOKINFO"},
      {"mapping line without a source", [](ConverterDefinition& d) { d.jobs[0].mappings.push_back("isbn="); },
       "BatchMove1: mapping line \"isbn=\" is not dest=src"},
      {"step for a missing button", [](ConverterDefinition& d) { d.steps["btnEnd"] = {}; },
       "btnEnd: a step for a button the window does not have"},
      {"step for the execute button", [](ConverterDefinition& d) { d.steps["btnTOqim"] = {}; },
       "btnTOqim: a step for a connect or execute button"},
      {"job reads a table its feed does not list",
       [](ConverterDefinition& d) { d.jobs[0].source_sql = "select b.*, p.name from books b, publishers p"; },
       "BatchMove1: reads PUBLISHERS, which its feed neither counts, nor lists as joined, nor declares as a view"},
      {"job reads a view of the step that reads a table its feed does not list",
       [](ConverterDefinition& d) {
         // The view reads books and kinds, while the job reads only v. The checker must therefore
         // follow the command's CREATE VIEW lines to find KINDS, which the feed does not list;
         // books is listed, so it raises nothing.
         d.commands[0].lines = {"CREATE VIEW dbo.v AS SELECT dbo.books.*, dbo.kinds.name",
                                "FROM dbo.books LEFT OUTER JOIN dbo.kinds ON dbo.books.kind = dbo.kinds.kind"};
         d.jobs[0].source_sql = "select * from v order by bookid";
       },
       "BatchMove1: reads KINDS, which its feed neither counts, nor lists as joined, nor declares as a view"},
  };
  // If sound() itself had a problem, every case below would fail for the wrong reason, so this is
  // checked first.
  ASSERT_EQ(definition_problems(sound()), std::vector<std::string>{});
  for (const auto& c : cases) {
    ConverterDefinition d = sound();
    c.breaks(d);
    EXPECT_EQ(definition_problems(d), std::vector<std::string>{c.problem}) << c.what;
  }
}

// Building the data module checks the definition. A broken one throws DbError whose text starts
// with dm_class and gives each problem on its own indented line.
TEST(DefinitionCheck, ADataModuleIsNotBuiltFromABrokenDefinition) {
  ConverterDefinition d = sound();
  d.execute_order[0].jobs.push_back({37, "进货退货主表资料ok"});
  test::RecordingPort port;
  try {
    ConverterDM dm(d, port);
    FAIL() << "built";
  } catch (const data::DbError& e) {
    EXPECT_EQ(std::string(e.what()),
              "TDataT: the definition cannot run:\n  执  行: cbxbas_bookinfo runs BatchMove37, which is not declared");
  }
  // The refusal comes before anything is shown: the port received no box.
  EXPECT_TRUE(port.boxes.empty());
}

}  // namespace
}  // namespace bm::converters
