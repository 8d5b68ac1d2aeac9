#include "workflow/source_reading.h"

#include <atomic>

#include "data/drivers/source_reader/reader_session.h"
#include "platform/environment.h"

namespace bm::workflow {

namespace {

// Below this many rows starting the reader costs more than it saves.
constexpr int64_t kWorthRows = 50000;

std::atomic<bool> g_said{false};

// A database file this machine's engine opens itself; not "host:path" or a share of a server.
bool local_file(const std::string& path) {
  if (path.empty() || path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) return false;
  if (path.find("://") != std::string::npos) return false;
  size_t colon = path.find(':');
  return colon == std::string::npos || colon == 1;  // "D:\shop.fdb"
}

}  // namespace

SourceReading::~SourceReading() { end(); }

void SourceReading::before_job(data::Connection& source, int64_t rows) {
  if (tried_ || moved_) return;
  std::string mode = platform::environment_variable("BOOKMOVE_SOURCE_READER").value_or("");
  if (mode == "off") return;
  if (mode != "always" && rows < kWorthRows) return;
  if (source.kind() != data::DriverKind::INTRBASE || !local_file(data::param_value(source.params(), "SERVER NAME")))
    return;
  tried_ = true;
  // The reader can open the file only once this process has let it go.
  source.close();
  std::string why;
  auto session = data::source_reader::open_in_reader(source.kind(), source.params(), why);
  if (!session) {
    if (!g_said.exchange(true)) port_.log("源数据库在本进程中读取（辅助读取进程没有启动：" + why + "）");
    return;
  }
  source.adopt_session(std::move(session));
  moved_ = &source;
}

void SourceReading::end() {
  if (!moved_) return;
  data::Connection& source = *moved_;
  moved_ = nullptr;
  source.close();  // the reader detaches and ends before this returns
  try {
    source.open();
  } catch (const data::DbError& e) {
    port_.log(std::string("源数据库没有重新连接：") + e.what());
  }
}

}  // namespace bm::workflow
