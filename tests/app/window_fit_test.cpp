// Every window on a 1366x768 laptop screen, at the default font and at the rendering font: the
// whole window fits, the converter windows keep their labels by their controls and a memo tall
// enough to read, and their keys do not lose the technician's work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/converter_window.h"
#include "app/gz_statistics_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_tables.h"
#include "app/qt_text.h"
#include "app/test_rules_window.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

using test::RecordingPort;

// A 768-pixel screen less a 40-pixel task bar, and a title bar above the window's contents.
constexpr int kScreenWidth = 1366, kScreenHeight = 728, kTitleBar = 32;

// Sets the program's font for one scope.
class FontScope {
 public:
  // Swaps the application font for the scope and restores the saved one on destruction, so the
  // second pass of each font loop and later tests start from the old font.
  explicit FontScope(const QFont& font) : old_(QApplication::font()) { QApplication::setFont(font); }
  ~FontScope() { QApplication::setFont(old_); }

 private:
  QFont old_;
};

// The 10-point font that the first test requires to be installed.
QFont rendering_font() {
  QFont f("WenQuanYi Micro Hei");
  f.setPointSize(10);
  return f;
}

// A program with every window open: the main window with its panel unlocked, every converter
// window, the test-rules and statistics windows.
struct OpenProgram {
  RecordingPort port;
  // Declared after port, since the program is given the port's address.
  Program program{&port};
  std::vector<QWidget*> windows;
  OpenProgram() {
    // Modal dialogs are only shown, so opening them does not block construction.
    program.exec_modal = [](QDialog& d) { d.show(); };
    program.start();
    // Unlocks the main window's panel so its full contents are laid out.
    program.Mainfrm->findChild<QPushButton*>("btnShowPass")->click();
    program.Mainfrm->show();
    windows.push_back(program.Mainfrm);
    for (const auto& entry : converter_entries()) windows.push_back(program.open_converter_window(entry.window_class));
    windows.push_back(program.open_statistics_window());
    program.frmTest->show();
    windows.push_back(program.frmTest);
    // Lets pending show and layout events run before any geometry is read.
    QApplication::processEvents();
  }
};

// Looks up the entry for the window class and reads the window through its member pointer on
// Program.
ConverterWindow* converter(OpenProgram& p, const char* window_class) {
  return p.program.*(entry_by_window_class(window_class)->window);
}

// Maps a widget's rectangle into its top-level window, so widgets under different parents can be
// compared.
QRect in_window(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

TEST(WindowFit, EveryWindowFitsALaptopScreenAtBothFonts) {
  ASSERT_TRUE(QFontDatabase::families().contains("WenQuanYi Micro Hei"))
      << "the rendering font is missing: apt-get install fonts-wqy-microhei";
  // A fresh program per font, so every window is built and laid out at that font.
  for (const QFont& font : {QApplication::font(), rendering_font()}) {
    FontScope scope(font);
    OpenProgram p;
    for (QWidget* w : p.windows) {
      SCOPED_TRACE(font.family().toStdString() + " " + w->objectName().toStdString());
      ASSERT_TRUE(w->isVisible());
      EXPECT_LE(w->frameGeometry().width(), kScreenWidth);
      // The frame plus a title bar must fit the 728 pixels left above the task bar.
      EXPECT_LE(w->frameGeometry().height() + kTitleBar, kScreenHeight);
      // Nothing is squeezed below what its layout needs.
      if (w->layout()) {
        // A window smaller than its layout's minimum would clip or squeeze its controls.
        EXPECT_GE(w->width(), w->layout()->minimumSize().width());
        EXPECT_GE(w->height(), w->layout()->minimumSize().height());
      }
    }
  }
}

TEST(WindowFit, ConverterMemosShowTheirLinesOrAreAbsent) {
  for (const QFont& font : {QApplication::font(), rendering_font()}) {
    FontScope scope(font);
    OpenProgram p;
    for (const auto& entry : converter_entries()) {
      SCOPED_TRACE(entry.window_class);
      const auto& lines = entry.definition().window.memo;
      auto* memo = converter(p, entry.window_class)->findChild<QPlainTextEdit*>();
      // A converter with no memo lines must have no memo widget at all.
      if (lines.empty()) {
        EXPECT_EQ(memo, nullptr) << "no empty memo box";
        continue;
      }
      ASSERT_NE(memo, nullptr);
      // Whole lines visible, by integer division: a 200-pixel viewport at 17-pixel spacing shows
      // 11 lines, too few for a memo of 12 or more lines.
      int shown = memo->viewport()->height() / memo->fontMetrics().lineSpacing();
      // At least every line of a short memo, and 12 lines of a longer one.
      EXPECT_GE(shown, std::min<int>(static_cast<int>(lines.size()), 12));
    }
  }
}

TEST(WindowFit, LabelsStandByTheControlsTheyExplain) {
  FontScope scope(rendering_font());
  OpenProgram p;
  // In both windows the "只要13位" label must start at or right of the ISBN button's right edge,
  // under 40 pixels from it, with its vertical centre inside the button's height.
  for (const char* window_class : {"TfrmQC", "TfrmRcTOqimstd"}) {
    SCOPED_TRACE(window_class);
    ConverterWindow* w = converter(p, window_class);
    QLabel* label = nullptr;
    for (auto* l : w->findChildren<QLabel*>())
      if (l->text() == "只要13位") label = l;
    ASSERT_NE(label, nullptr);
    QRect button = in_window(w->findChild<QPushButton*>("btnISBN13"));
    QRect text = in_window(label);
    EXPECT_GE(text.left(), button.right()) << "beside the button";
    EXPECT_LT(text.left() - button.right(), 40);
    EXPECT_TRUE(button.top() <= text.center().y() && text.center().y() <= button.bottom());
  }
  // Here the label must sit below the check box, closer than one box height, with left edges under
  // 30 pixels apart.
  ConverterWindow* w = converter(p, "TfrmQIM2");
  QLabel* label = nullptr;
  for (auto* l : w->findChildren<QLabel*>())
    if (l->text().startsWith("请选择此项(")) label = l;
  ASSERT_NE(label, nullptr);
  QRect box = in_window(w->findChild<QCheckBox*>("cbxhaveValue"));
  QRect text = in_window(label);
  EXPECT_GE(text.top(), box.bottom()) << "under the check box";
  EXPECT_LT(text.top() - box.bottom(), box.height());
  EXPECT_LT(std::abs(text.left() - box.left()), 30);
}

TEST(WindowFit, StepButtonsStandInAColumnBesideTheGroupsWithExecuteBelowThem) {
  FontScope scope(rendering_font());
  OpenProgram p;
  for (const auto& entry : converter_entries()) {
    SCOPED_TRACE(entry.window_class);
    ConverterWindow* w = converter(p, entry.window_class);
    // Execute must lie below every visible check box, and every other visible step button, apart
    // from btnS and btnD, to the right of them.
    QRect execute = in_window(w->findChild<QPushButton*>("btnTOqim"));
    int groups_right = 0, groups_bottom = 0, groups_top = INT_MAX;
    for (auto* box : w->findChildren<QCheckBox*>()) {
      // A hidden box takes no place in the layout, so its geometry is skipped.
      if (!box->isVisible()) continue;
      QRect r = in_window(box);
      groups_right = std::max(groups_right, r.right());
      groups_bottom = std::max(groups_bottom, r.bottom());
      groups_top = std::min(groups_top, r.top());
    }
    EXPECT_GT(execute.top(), groups_bottom);
    int column_top = INT_MAX;
    for (const auto& b : entry.definition().window.buttons) {
      if (b.name == "btnS" || b.name == "btnD" || b.name == "btnTOqim" || !b.visible) continue;
      QRect r = in_window(w->findChild<QPushButton*>(qs(b.name)));
      EXPECT_GT(r.left(), groups_right) << b.name;
      column_top = std::min(column_top, r.top());
    }
    // The highest step button must start above the highest check box.
    EXPECT_LT(column_top, groups_top) << "the step column starts level with the groups";
  }
}

TEST(ConverterWindowKeys, EscapeKeepsTheWindowAndEnterInAFieldOpensNoDialog) {
  RecordingPort port;
  Program program(&port);
  int dialogs = 0;
  // Counts file dialogs and answers with an empty string, as a cancel would.
  program.file_dialog = [&](QWidget*, const QString&) {
    ++dialogs;
    return QString();
  };
  program.start();
  ConverterWindow* w = program.open_converter_window("TfrmGZ");
  w->activateWindow();
  auto* box = w->findChild<QCheckBox*>("cbxbas_bookinfo");
  box->setChecked(true);
  // Escape must neither close the window nor undo the ticked box.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(box->isChecked());

  auto* source = w->findChild<QLineEdit*>("EdtDataS");
  source->setFocus();
  // Both Return keys in the source field must open no dialog and press no button, so no message
  // appears.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(source, key);
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(port.boxes.empty()) << "no button was pressed";

  // Enter on a focused button presses that button.
  auto* reminder = w->findChild<QPushButton*>("btnBatchMove");
  reminder->setFocus();
  // Return on a focused button presses it, and this button shows its reminder.
  QTest::keyClick(reminder, Qt::Key_Return);
  EXPECT_EQ(port.texts(), std::vector<std::string>{"勾选选项表导入数据！"});
}

TEST(BrowseButtons, TheDialogStartsInTheFolderOfTheFieldsPath) {
  test::TempDir dir;
  QString folder = QString::fromStdString(dir.path());
  RecordingPort port;
  Program program(&port);
  QString asked_in;
  QString answer;
  // Records the folder the dialog was asked to start in and returns the prepared answer; an empty
  // answer acts as cancel.
  program.file_dialog = [&](QWidget*, const QString& start) {
    asked_in = start;
    return answer;
  };
  program.start();
  ConverterWindow* w = program.open_converter_window("TfrmQIM");
  auto* source = w->findChild<QLineEdit*>("EdtDataS");
  struct Case {
    QString field;
    QString starts_in;
  } cases[] = {
      {folder + "/shop.fdb", folder},                  // a file that does not exist yet
      {folder + "/missing/deeper/shop.fdb", folder},   // the nearest folder that exists
      {folder + "\\shop.fdb", folder},                 // typed the Windows way
      {"", ""},
  };
  // Each case clicks browse with a cancelling answer: the start folder is the nearest existing
  // folder of the field's path, or empty for an empty field, and the field is unchanged.
  for (const auto& c : cases) {
    source->setText(c.field);
    w->findChild<QPushButton*>("btnOpenS")->click();
    // Separators are normalised before comparing, so the backslash case compares on any platform.
    EXPECT_EQ(QDir::fromNativeSeparators(asked_in), c.starts_in) << c.field.toStdString();
    EXPECT_EQ(source->text(), c.field) << "cancel changes nothing";
  }
  answer = folder + "/chosen.fdb";
  w->findChild<QPushButton*>("btnOpenS")->click();
  // A chosen file is written back with the platform's native separators.
  EXPECT_EQ(source->text(), QDir::toNativeSeparators(answer));

  // The main window's browse buttons work the same way.
  auto* target = program.Mainfrm->findChild<QLineEdit*>("EdtDataD");
  target->setText(folder + "/target.fdb");
  answer.clear();
  program.Mainfrm->findChild<QPushButton*>("btnOpenD")->click();
  // The main window's target field starts its dialog from the folder of its path the same way.
  EXPECT_EQ(QDir::fromNativeSeparators(asked_in), folder);
}

}  // namespace
}  // namespace bm::app
