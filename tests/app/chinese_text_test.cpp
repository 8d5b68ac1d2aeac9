// The windows speak Chinese: no English text of the program's own in any window, Qt's own
// buttons translated, dates in the Chinese format whatever the locale, an icon on every window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimeEdit>

#include "app/converter_window.h"
#include "app/file_choice.h"
#include "app/gz_statistics_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_look.h"
#include "app/program_tables.h"
#include "app/test_rules_window.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_dir.h"

namespace bm::app {
namespace {

using test::RecordingPort;

// Names, not words of the program: the registry keys of the port tab's explanation, the Ruichen
// window's caption (its class name) and the database name in the GZ80 window's caption.
bool is_name_text(QWidget* w, const QString& text) {
  return (w->objectName() == "Label1" && text.contains("HKEY_LOCAL_MACHINE")) || text == "frmRcTOqimstd" ||
         text == "广智80转鹿屿大客户版(qimbookep)";
}

// Every text a person reads on a widget (not what is typed into fields or memos).
QStringList shown_texts(QWidget* w) {
  QStringList texts = {w->toolTip(), w->statusTip(), w->whatsThis()};
  if (w->isWindow()) texts << w->windowTitle();
  if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
  if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->placeholderText();
  if (auto* t = qobject_cast<QTabWidget*>(w))
    for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
  return texts;
}

TEST(ChineseWindows, NoWindowShowsEnglishWordsOfItsOwn) {
  RecordingPort port;
  Program program(&port);
  program.exec_modal = [](QDialog& d) { d.show(); };
  program.start();
  std::vector<QWidget*> windows = {program.Mainfrm, program.frmTest, program.open_statistics_window()};
  for (const auto& entry : converter_entries()) windows.push_back(program.open_converter_window(entry.window_class));

  static const QRegularExpression word("[A-Za-z]{2,}");
  for (QWidget* window : windows) {
    EXPECT_FALSE(window->windowIcon().isNull()) << window->objectName().toStdString();
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all)
      for (const QString& text : shown_texts(w)) {
        if (text.isEmpty() || is_name_text(w, text)) continue;
        EXPECT_FALSE(word.match(text).hasMatch())
            << window->objectName().toStdString() << "/" << w->objectName().toStdString() << ": "
            << text.toStdString();
      }
  }
}

TEST(ChineseWindows, QtsOwnButtonsSpeakChinese) {
  QMessageBox box;
  EXPECT_EQ(box.addButton(QMessageBox::Ok)->text(), "确定");
  EXPECT_EQ(box.addButton(QMessageBox::Cancel)->text(), "取消");
}

TEST(ChineseWindows, DatesAreChineseWhateverTheLocale) {
  QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  {
    RecordingPort port;
    Program program(&port);
    program.start();
    auto* picker = program.Mainfrm->findChild<QDateEdit*>("DatePicker1");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->displayFormat(), chinese_locale().dateFormat(QLocale::ShortFormat));
    picker->setDate(QDate(2011, 9, 26));
    EXPECT_EQ(picker->text(), "2011/9/26");
    // The re-apply range keeps its own fixed form.
    EXPECT_EQ(program.Mainfrm->findChild<QDateEdit*>("DateTimePicker1")->text(), "2001/06/10");

    test::TempDir dir;
    QString file = QString::fromStdString(dir.file("bookmove"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2011, 9, 26), QTime(12, 0)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(version_caption(file), "版本时间：2011/9/26");
  }
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace bm::app

namespace bm::app {
namespace {

// The file dialog lists a file's date and size in the Chinese format, whatever the machine's
// locale says (the test machine's is not Chinese).
TEST(ChineseWindows, TheFileDialogListsDatesAndSizesInChinese) {
  test::TempDir dir;
  QString path = QString::fromStdString(dir.file("shop.fdb"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
  }
  auto dialog = make_file_dialog(nullptr, QString::fromStdString(dir.path()));
  auto* proxy = dialog->proxyModel();
  ASSERT_NE(proxy, nullptr);
  auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
  ASSERT_NE(files, nullptr);
  QFileInfo info(path);
  QModelIndex date = proxy->mapFromSource(files->index(path, 3));
  QModelIndex size = proxy->mapFromSource(files->index(path, 1));
  EXPECT_EQ(date.data().toString(), chinese_locale().toString(info.lastModified(), QLocale::ShortFormat));
  EXPECT_TRUE(date.data().toString().contains(QString::number(info.lastModified().date().year()) + "/"))
      << date.data().toString().toStdString();
  EXPECT_EQ(size.data().toString(), chinese_locale().formattedDataSize(3000));
}

}  // namespace
}  // namespace bm::app
