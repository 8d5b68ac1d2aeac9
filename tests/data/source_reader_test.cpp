// The source read by a source reader (a helper process) while a copy job writes the target: what
// happens when the reader dies, cannot start, or the person stops the copy half-way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "data/batch_move.h"
#include "data/connection.h"
#include "data/drivers/firebird/fb_driver.h"
#include "data/drivers/install.h"
#include "data/drivers/source_reader/reader_session.h"
#include "data/drivers/source_reader/reader_wire.h"
#include "data/query.h"
#include "data/stop_request.h"
#include "data/table.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"
#include "workflow/source_reading.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace bm::test {
namespace {

using data::Connection;
using data::DriverKind;

// The row count is large enough that progress passes 30000 well before the copy ends; the tests
// also pass it to before_job as the job size, which is large enough to start a reader when no mode
// is set.
constexpr long kRows = 100000;

// The readers this process has started and that still run (Linux: from /proc).
std::vector<int> running_readers() {
  std::vector<int> pids;
#ifdef __linux__
  // Each numeric entry under /proc is a process, and entries such as "self" are skipped; a process
  // vanishing mid-scan leaves an empty line, which fails the ')' check.
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name in stat is in parentheses and may itself hold spaces or ')', so parsing
    // resumes two characters past the last ')', where the state letter and the parent pid follow.
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    // Zombies are left out, so a killed reader not yet reaped no longer counts as running.
    if (ppid != getpid() || state == 'Z') continue;
    std::ifstream cmd(e.path() / "cmdline");
    // cmdline holds the arguments separated by NUL bytes; searching the whole buffer finds the
    // reader argument in any position.
    std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    if (args.find(data::source_reader::kReaderArgument) != std::string::npos) pids.push_back(std::stoi(name));
  }
#endif
  return pids;
}

void exec(Connection& c, const std::string& sql) {
  data::Query q("btQry_Temp_D", c);
  q.set_param_check(false);
  q.set_sql(sql);
  q.exec_sql();
}

int64_t count(Connection& c, const std::string& table) {
  data::Query q("count", c);
  q.set_sql("select count(*) from " + table);
  q.open();
  // The first column is read as int64_t; std::get throws if the driver gives the count as another
  // type.
  return std::get<int64_t>(q.field_value(q.fields().at(0).name));
}

// A port that does something when the copy reports progress.
class HookPort : public RecordingPort {
 public:
  std::function<void(int64_t)> on_progress;
  void progress(const std::string& what, int64_t done, int64_t total) override {
    RecordingPort::progress(what, done, total);
    // The hook runs after the recording, so the progress line is logged even if the hook kills the
    // reader or throws.
    if (on_progress) on_progress(done);
  }
};

class SourceReader : public ::testing::Test {
 protected:
  void SetUp() override {
    data::install_default_drivers();
    src_path = dir.file("source.fdb");
    dst_path = dir.file("target.fdb");
    data::firebird::create_database(src_path);
    data::firebird::create_database(dst_path);
    source = std::make_unique<Connection>("QIMS", DriverKind::INTRBASE, data::profiles::file_profile(src_path));
    target = std::make_unique<Connection>("QIMD", DriverKind::INTRBASE, data::profiles::file_profile(dst_path));
    target->set_copy_target(true);
    const char* table = "CREATE TABLE SELL (ORDER_NO VARCHAR(20) NOT NULL, SEQ_NO INTEGER NOT NULL, "
                        "PRICE NUMERIC(15,2), NOTE VARCHAR(40), PRIMARY KEY (ORDER_NO, SEQ_NO))";
    exec(*source, table);
    exec(*target, table);
    // All rows are inserted by one server-side statement; the NOTE text mixes Chinese and ASCII so
    // non-ASCII strings also pass through the reader.
    exec(*source, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(kRows) +
                      ") DO BEGIN INSERT INTO SELL VALUES ('XS' || :I, 1, :I * 0.5, '销售明细 ' || :I); "
                      "I = I + 1; END END");
  }
  void TearDown() override {
    data::clear_stop();
    // Restoring this process as the reader program undoes the missing program set by the
    // start-failure test, so later tests can start readers again.
    data::source_reader::set_reader_program(platform::this_program());
  }

  // Runs the copy job of SELL with the source as it is now.
  data::BatchStats copy(HookPort& p) {
    data::Query q("btQuery9", *source);
    q.set_sql("select * from SELL");
    data::Table t("Table9", *target, "SELL");
    data::BatchMove job("BatchMove9");
    job.source = &q;
    job.destination = &t;
    try {
      return job.execute(&p);
    } catch (...) {
      // The stats are kept before rethrowing so a test can compare rows read and inserted by a job
      // that failed.
      last = job.stats();
      throw;
    }
  }

  TempDir dir;
  std::string src_path, dst_path;
  std::unique_ptr<Connection> source, target;
  data::BatchStats last;
};

TEST_F(SourceReader, AReaderKilledMidStreamFailsTheJobVisiblyAndLetsTheSourceGo) {
#ifndef __linux__
  GTEST_SKIP() << "the readers are found through /proc";
#endif
  HookPort p;
  workflow::SourceReading reading(p);
  platform::set_environment_variable("BOOKMOVE_SOURCE_READER", "always");
  reading.before_job(*source, kRows);
  // The variable is cleared right after before_job, so only this start is forced and the copy
  // itself runs with the default setting.
  platform::set_environment_variable("BOOKMOVE_SOURCE_READER", "");
  ASSERT_TRUE(reading.active()) << (p.log_lines.empty() ? "" : p.log_lines[0]);
  ASSERT_EQ(running_readers().size(), 1u);
  p.on_progress = [&](int64_t done) {
    // Every progress call from 30000 rows on kills all live readers; later calls find none, as
    // killed readers are either gone or zombies.
    if (done < 30000) return;
#ifdef __linux__
    for (int pid : running_readers()) {
      platform::Background b;
      b.pid = pid;
      platform::kill_hard(b);
    }
#endif
  };
  try {
    copy(p);
    FAIL() << "a copy whose reader died must not end as if it were whole";
  } catch (const data::DbError& e) {
    EXPECT_NE(std::string(e.what()).find(data::source_reader::kReaderGone), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("BatchMove9"), std::string::npos) << "the job is named\n" << e.what();
  }
  EXPECT_LT(last.read, kRows);
  // The target count must equal the inserted count: nothing past the last commit may reach the
  // target.
  EXPECT_EQ(count(*target, "SELL"), last.inserted) << "the rows before the stop are committed, none after";
  reading.end();
  EXPECT_TRUE(running_readers().empty()) << "the dead reader is not kept";
  EXPECT_EQ(count(*source, "SELL"), kRows) << "the source opens in this process again";
}

TEST_F(SourceReader, AStopMidStreamKeepsTheCommittedRowsAndEndsTheReader) {
#ifndef __linux__
  GTEST_SKIP() << "the readers are found through /proc";
#endif
  HookPort p;
  workflow::SourceReading reading(p);
  reading.before_job(*source, kRows);
  ASSERT_TRUE(reading.active());
  p.on_progress = [&](int64_t done) {
    if (done >= 30000) data::request_stop();
  };
  EXPECT_THROW(copy(p), data::StoppedByUser);
  data::clear_stop();
  // Commits come every 10000 rows in this job, so a stop at a commit leaves a multiple of 10000;
  // with the stop at 30000 the count lies between 30000 and kRows.
  EXPECT_EQ(last.inserted % 10000, 0) << "the stop comes at a commit";
  EXPECT_GE(last.inserted, 30000);
  EXPECT_LT(last.inserted, kRows);
  EXPECT_EQ(count(*target, "SELL"), last.inserted);
  reading.end();
  // The reader may stay alive for reuse, but its connection is closed, so the source opens here
  // again below.
  EXPECT_LE(running_readers().size(), 1u) << "the reader is kept for the next step, its connection closed";
  EXPECT_TRUE(source->connected());
  EXPECT_EQ(count(*source, "SELL"), kRows) << "the source opens in this process again";
  // The kept reader serves the next step.
  workflow::SourceReading again(p);
  again.before_job(*source, kRows);
  EXPECT_TRUE(again.active());
  EXPECT_EQ(running_readers().size(), 1u);
}

TEST_F(SourceReader, AReaderThatCannotStartLeavesTheSourceHereAndSaysSoOnce) {
  // A path in the temp folder that does not exist makes every reader start fail, so both runs copy
  // in this process.
  data::source_reader::set_reader_program(dir.file("no-such-program"));
  HookPort p;
  for (int run = 0; run < 2; ++run) {
    workflow::SourceReading reading(p);
    reading.before_job(*source, kRows);
    EXPECT_FALSE(reading.active());
    data::BatchStats stats = copy(p);
    EXPECT_EQ(stats.inserted, kRows);
    exec(*target, "delete from SELL");
  }
  // The same port serves both runs, yet it holds one line: the failure is logged only once across
  // the two runs.
  ASSERT_EQ(p.log_lines.size(), 1u) << "said once a run";
  EXPECT_NE(p.log_lines[0].find("源数据库在本进程中读取"), std::string::npos) << p.log_lines[0];
  EXPECT_NE(p.log_lines[0].find("no-such-program"), std::string::npos) << p.log_lines[0];
}

TEST_F(SourceReader, ADatabaseThisProcessHoldsOpenIsNotOpenedInAReader) {
  source->open();  // attached here: another process cannot open the file
  std::string why;
  auto session = data::source_reader::open_in_reader(DriverKind::INTRBASE, source->params(), why);
  EXPECT_EQ(session, nullptr);
  EXPECT_FALSE(why.empty());
  // The reader that could not attach may still run, waiting, or have ended, so at most one is
  // allowed.
  EXPECT_LE(running_readers().size(), 1u) << "the reader that could not open it waits, unattached, or has ended";
  EXPECT_EQ(count(*source, "SELL"), kRows);
}

// Small jobs and databases the engine does not open itself stay here; so does everything when
// the reader is switched off.
TEST_F(SourceReader, OnlyLargeJobsOnLocalFilesMove) {
  HookPort p;
  struct Case {
    const char* mode;
    int64_t rows;
    bool moves;
  } cases[] = {{"", kRows, true}, {"", 1000, false}, {"", -1, false}, {"off", kRows, false}, {"always", 10, true}};
  for (const auto& c : cases) {
    platform::set_environment_variable("BOOKMOVE_SOURCE_READER", c.mode);
    workflow::SourceReading reading(p);
    reading.before_job(*source, c.rows);
    EXPECT_EQ(reading.active(), c.moves) << c.mode << " " << c.rows;
  }
  platform::set_environment_variable("BOOKMOVE_SOURCE_READER", "");
  // A host-prefixed path names a database on a server, not a local file, so it stays here even for
  // a large job.
  Connection remote("QIMS", DriverKind::INTRBASE, data::profiles::file_profile("dbhost:/data/shop.fdb"));
  workflow::SourceReading reading(p);
  reading.before_job(remote, kRows);
  EXPECT_FALSE(reading.active());
}

}  // namespace
}  // namespace bm::test
