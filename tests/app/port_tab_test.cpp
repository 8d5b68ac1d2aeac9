// The remote-desktop port tab on the folder stand-in of the registry.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/port_tab.h"
#include "platform/environment.h"
#include "platform/rdp_port.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

namespace fs = std::filesystem;
using test::RecordingPort;
using platform::kRdpKeyOne;
using platform::kRdpKeyTwo;

class PortSettings : public ::testing::Test {
 protected:
  // SetUp points the registry at the temporary folder before each test, and TearDown empties the
  // variable again so the folder, removed with the fixture, is not left as the registry for later
  // tests.
  void SetUp() override { platform::set_environment_variable("BOOKMOVE_REGISTRY_DIR", dir.path()); }
  void TearDown() override { platform::set_environment_variable("BOOKMOVE_REGISTRY_DIR", ""); }

  // Turns a key path into nested folders under HKEY_LOCAL_MACHINE, one folder per part between
  // backslashes; for "A\B" the loop adds "A" (end 1), then "B" (end 3), then stops once start
  // reaches 4.
  fs::path key_folder(const char* key) {
    fs::path p = fs::path(dir.path()) / "HKEY_LOCAL_MACHINE";
    std::string k = key;
    for (size_t start = 0, end; start <= k.size(); start = end + 1) {
      end = k.find('\\', start);
      if (end == std::string::npos) end = k.size();
      p /= k.substr(start, end - start);
    }
    return p;
  }
  // Creates the key; with a value line when given.
  void make_key(const char* key, const std::string& port_line = "") {
    // The values file always gets an unrelated line, so a key made without a port line exists with
    // its PortNumber value missing.
    fs::create_directories(key_folder(key));
    std::ofstream out(key_folder(key) / "values");
    out << "Other=1\n";
    if (!port_line.empty()) out << "PortNumber=" << port_line << "\n";
  }
  // Reads back the text after the 11-character "PortNumber=" prefix; "(none)" means the key's file
  // or its port line is absent.
  std::string stored(const char* key) {
    std::ifstream in(key_folder(key) / "values");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("PortNumber=", 0) == 0) return line.substr(11);
    return "(none)";
  }
  QLineEdit* edit(const char* name) { return tab.findChild<QLineEdit*>(name); }
  // The button is looked up by object name and clicked without a null check, so a renamed button
  // makes the test crash.
  void press(const char* name) { tab.findChild<QPushButton*>(name)->click(); }
  // Keeps only the kind of each recorded message box, for tests that care whether an error
  // appeared and not about its wording.
  std::vector<RecordingPort::Box::Kind> kinds() {
    std::vector<RecordingPort::Box::Kind> k;
    for (const auto& b : port.boxes) k.push_back(b.kind);
    return k;
  }

  test::TempDir dir;
  RecordingPort port;
  // Declared after port, so the tab is destroyed before the port it was given.
  PortTab tab{port, nullptr};
};

using Kind = RecordingPort::Box::Kind;

TEST_F(PortSettings, WriteBothThenReadThemBack) {
  make_key(kRdpKeyOne, "3389");
  make_key(kRdpKeyTwo, "3389");
  EXPECT_EQ(edit("EdtWritePort")->text(), "3389");
  edit("EdtWritePort")->setText("6111");
  press("btnWriteReg");
  EXPECT_EQ(port.texts(), std::vector<std::string>{"写入成功！"});
  EXPECT_EQ(stored(kRdpKeyOne), "6111");
  EXPECT_EQ(stored(kRdpKeyTwo), "6111");
  press("btnRead");
  EXPECT_EQ(edit("EdtReadPort1")->text(), "6111");
  EXPECT_EQ(edit("EdtReadPort2")->text(), "6111");
  // The write left one box; a read that finds both values adds none.
  EXPECT_EQ(port.boxes.size(), 1u) << "a read shows no message";
}

// The key without a value gets the default 3389, not the typed 6111, and the write still reports
// success.
TEST_F(PortSettings, AMissingValueIsCreatedWithTheDefaultPort) {
  make_key(kRdpKeyOne, "3389");
  make_key(kRdpKeyTwo);
  edit("EdtWritePort")->setText("6111");
  press("btnWriteReg");
  EXPECT_EQ(stored(kRdpKeyOne), "6111");
  EXPECT_EQ(stored(kRdpKeyTwo), "3389");
  EXPECT_EQ(port.texts(), std::vector<std::string>{"写入成功！"});
}

// The read fills the first field as a plain decimal, then stops with one error at the missing
// value, so the second field keeps its old text.
TEST_F(PortSettings, ReadShowsDecimalAndStopsAtAMissingValue) {
  make_key(kRdpKeyOne, "0006111");
  make_key(kRdpKeyTwo);
  edit("EdtReadPort2")->setText("before");
  press("btnRead");
  EXPECT_EQ(edit("EdtReadPort1")->text(), "6111") << "no leading zeros";
  EXPECT_EQ(edit("EdtReadPort2")->text(), "before");
  EXPECT_EQ(kinds(), std::vector<Kind>{Kind::Error});
}

// Key two is never made; key one is written before the error, and a later read still shows key one
// before stopping with an error.
TEST_F(PortSettings, AKeyThatCannotBeOpenedStopsTheWriteThere) {
  make_key(kRdpKeyOne, "3389");
  edit("EdtWritePort")->setText("6111");
  press("btnWriteReg");
  EXPECT_EQ(stored(kRdpKeyOne), "6111") << "the key handled before keeps what was written";
  EXPECT_FALSE(fs::exists(key_folder(kRdpKeyTwo))) << "a key is never created";
  EXPECT_EQ(kinds(), std::vector<Kind>{Kind::Error});

  port.clear();
  press("btnRead");
  EXPECT_EQ(edit("EdtReadPort1")->text(), "6111");
  EXPECT_EQ(kinds(), std::vector<Kind>{Kind::Error});
}

// Each case must give exactly one error box with its message and leave key one at 3389; texts that
// are not integers (including empty, spaced or overflowing) get one message, integers outside 1 to
// 65535 get the other.
TEST_F(PortSettings, ATextThatIsNoPortWritesNothing) {
  make_key(kRdpKeyOne, "3389");
  make_key(kRdpKeyTwo, "3389");
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"abc", "'abc' 不是有效的整数"},
               {"", "'' 不是有效的整数"},
               {"61 11", "'61 11' 不是有效的整数"},
               {"99999999999", "'99999999999' 不是有效的整数"},
               {"70000", "'70000' 不是有效的端口号(1 到 65535)"},
               {"-1", "'-1' 不是有效的端口号(1 到 65535)"},
               {"0", "'0' 不是有效的端口号(1 到 65535)"}};
  for (const auto& c : cases) {
    // Clearing per case keeps the comparison to this case's message alone.
    port.clear();
    edit("EdtWritePort")->setText(c.typed);
    press("btnWriteReg");
    EXPECT_EQ(port.boxes, (std::vector<RecordingPort::Box>{{Kind::Error, c.message}})) << c.typed;
    EXPECT_EQ(stored(kRdpKeyOne), "3389") << c.typed;
  }
}

// Where both values are missing, the unparseable "abc" raises no error: both keys get 3389 and
// success is reported.
TEST_F(PortSettings, ATextIsNotLookedAtWhereTheValueIsMissing) {
  make_key(kRdpKeyOne);
  make_key(kRdpKeyTwo);
  edit("EdtWritePort")->setText("abc");
  press("btnWriteReg");
  EXPECT_EQ(stored(kRdpKeyOne), "3389");
  EXPECT_EQ(stored(kRdpKeyTwo), "3389");
  EXPECT_EQ(port.texts(), std::vector<std::string>{"写入成功！"});
}

}  // namespace
}  // namespace bm::app
