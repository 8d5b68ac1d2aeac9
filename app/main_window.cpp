/*
 * Builds the main window: a top strip with the version caption, source and target database fields
 * with browse and connect buttons, a change-log memo, a disabled block of date and bill
 * conditions, and an access-code field that shows the launcher panel; below it come three tabs and
 * the operation panel. The connect buttons fetch the standard-edition data module from `Program`
 * through `data::run_step`, then run the connection with `run_in_background`. Launcher presses go
 * through `launch` to `Program::open_converter_window`. Closing this window quits the whole
 * application.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/background.h"
#include "app/copy_tab.h"
#include "app/file_choice.h"
#include "app/launcher_panel.h"
#include "app/maintenance_tab.h"
#include "app/operation_panel.h"
#include "app/port_tab.h"
#include "app/program.h"
#include "app/program_look.h"
#include "app/qt_text.h"

namespace bm::app {

// Builds the caption from the executable's last-modified time, taken in local time and shown as a
// Chinese short date; a missing file or an invalid timestamp leaves only the prefix.
QString version_caption(const QString& executable) {
  QString caption = "版本时间：";
  QFileInfo info(executable);
  if (!info.exists()) return caption;
  QDateTime written = info.lastModified();
  if (!written.isValid()) return caption;
  return caption + chinese_locale().toString(written.toLocalTime().date(), QLocale::ShortFormat);
}

namespace {
const char* kMemoLines[] = {"修改日志：", "20110926：进货主表，销售主表，收款主表is_rate字段", "用触发器赋初始值。(放在第三步中)"};
}

TMainfrm::TMainfrm(Program& program)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      program_(program),
      port_(this, program.injected_port) {
  setLocale(chinese_locale());  // the date pickers in the Chinese format, whatever the machine's locale
  setObjectName("Mainfrm");
  setProperty("className", "TMainfrm");
  setWindowTitle("数据转移,维护操作");

  auto* root = new QVBoxLayout(this);
  root->addWidget(build_top());
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("PageControl1");
  tabs->addTab(new CopyTab(program_, port_.get(), tabs), "资料系统,进销单据");
  tabs->addTab(new PortTab(port_.get(), tabs), "大客户维护操作");
  tabs->addTab(new MaintenanceTab(program_, port_.get(), tabs), "标准版维护");
  tabs->setCurrentIndex(0);
  root->addWidget(tabs);
  root->addWidget(new OperationPanel(this));
  root->setSizeConstraint(QLayout::SetFixedSize);  // a fixed-size window

  // Centred on the desktop.
  adjustSize();
  // `adjustSize` must come first so that `rect()` already has the fixed final size when the window
  // is centred; with no primary screen the window keeps its default position.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

QWidget* TMainfrm::build_top() {
  auto* top = new QWidget(this);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);

  // Left: version, the two databases, the change log.
  auto* left = new QVBoxLayout;
  row->addLayout(left);
  auto* version = new QLabel("版本时间：", top);
  version->setObjectName("labupdate");
  version->setText(version_caption(QCoreApplication::applicationFilePath()));
  left->addWidget(version);
  auto* grid = new QGridLayout;
  left->addLayout(grid);
  struct Field {
    const char* label;
    const char* edit;
    const char* initial;
    const char* open;
    const char* connect_name;
    const char* connect_caption;
  } fields[] = {{"源数据库:", "EdtDataS", "D:\\testdata\\qimbook", "btnOpenS", "btnS", "连 接 源"},
                {"目标数据库:", "EdtDataD", "D:\\testdata\\rorudazez", "btnOpenD", "btnD", "连接目标"}};
  // The edits and connect buttons are collected in the loop and wired afterwards, because each
  // row's connect button goes to a different slot and `EdtDataS`/`EdtDataD` must point at the
  // right row.
  QLineEdit* edits[2];
  QPushButton* connects[2];
  for (int r = 0; r < 2; ++r) {
    auto* label = new QLabel(fields[r].label, top);
    grid->addWidget(label, r, 0);
    auto* edit = new QLineEdit(fields[r].initial, top);
    label->setBuddy(edit);  // the field is known by its label (screen readers, tests)
    edit->setObjectName(fields[r].edit);
    edit->setMinimumWidth(240);
    grid->addWidget(edit, r, 1);
    auto* open = new QPushButton(top);
    open->setObjectName(fields[r].open);
    open->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The lambda keeps this row's edit, so the chosen file lands in the field beside the pressed
    // button; `program_.file_dialog` is used so that tests can replace the dialog.
    connect(open, &QPushButton::clicked, this, [this, edit] { browse_into(program_.file_dialog, this, edit); });
    grid->addWidget(open, r, 2);
    auto* button = new QPushButton(fields[r].connect_caption, top);
    button->setObjectName(fields[r].connect_name);
    grid->addWidget(button, r, 3);
    edits[r] = edit;
    connects[r] = button;
  }
  EdtDataS = edits[0];
  EdtDataD = edits[1];
  connect(connects[0], &QPushButton::clicked, this, &TMainfrm::btnSClick);
  connect(connects[1], &QPushButton::clicked, this, &TMainfrm::btnDClick);
  auto* memo = new QPlainTextEdit(top);
  memo->setObjectName("Memo1");
  memo->setMaximumHeight(80);
  for (const char* line : kMemoLines) memo->appendPlainText(line);
  left->addWidget(memo);
  left->addStretch();

  // Middle: the date and bill conditions, all disabled; below them the access code.
  auto* middle = new QVBoxLayout;
  row->addLayout(middle);
  auto* conditions = new QWidget(top);
  // Disabling the container also disables every check box, picker and bill field inside it.
  conditions->setEnabled(false);
  auto* cg = new QGridLayout(conditions);
  auto* by_date = new QCheckBox("时间条件", conditions);
  by_date->setObjectName("cbxDate");
  cg->addWidget(by_date, 0, 0, 1, 3);
  const char* dates[][3] = {{"起始日期", "DatePicker1", "DTime1"}, {"终止日期", "DatePicker2", "DTime2"}};
  for (int r = 0; r < 2; ++r) {
    cg->addWidget(new QLabel(dates[r][0], conditions), r + 1, 0);
    auto* d = new QDateEdit(QDate::currentDate(), conditions);
    d->setObjectName(dates[r][1]);
    // The date pickers take the same Chinese short date format that the version caption uses.
    d->setDisplayFormat(chinese_locale().dateFormat(QLocale::ShortFormat));
    cg->addWidget(d, r + 1, 1);
    auto* t = new QTimeEdit(conditions);
    t->setObjectName(dates[r][2]);
    t->setDisplayFormat("HH:mm:ss");
    cg->addWidget(t, r + 1, 2);
  }
  auto* by_bill = new QCheckBox("单号条件", conditions);
  by_bill->setObjectName("cbxBill");
  cg->addWidget(by_bill, 3, 0);
  for (int i = 0; i < 2; ++i) {
    auto* bill = new QLineEdit(conditions);
    bill->setObjectName(i == 0 ? "Bill1" : "Bill2");
    cg->addWidget(bill, 3, i + 1);
  }
  middle->addWidget(conditions);
  EdtPass = new QLineEdit(kAccessCode, top);
  EdtPass->setObjectName("EdtPass");
  EdtPass->setEchoMode(QLineEdit::Password);
  middle->addWidget(EdtPass);
  btnShowPass = new QPushButton("输入密码显示一键导入", top);
  btnShowPass->setObjectName("btnShowPass");
  // Auto-default is what makes the Enter forwarded by the access field's `returnPressed` handler
  // press this button.
  btnShowPass->setAutoDefault(true);  // Enter on the focused button presses it
  middle->addWidget(btnShowPass);
  middle->addStretch();
  // Enter in the access field only moves on to the button.
  connect(EdtPass, &QLineEdit::returnPressed, this, [this] { btnShowPass->setFocus(); });
  connect(btnShowPass, &QPushButton::clicked, this, &TMainfrm::btnShowPassClick);

  // Right: the launcher panel.
  Panel2 = build_launcher_panel(top, [this](const char* window_class) { launch(window_class); });
  row->addWidget(Panel2, 0, Qt::AlignTop);
  return top;
}

void TMainfrm::btnSClick() {
  migrate::TBAS_DMFrm* dm = nullptr;
  // `bas_dm()` throws when the data module was never created; `run_step` then returns false and
  // nothing is started.
  if (!data::run_step(port(), [&] { dm = &program_.bas_dm(); })) return;
  std::string path = ss(EdtDataS->text());
  // The path is read on the GUI thread before the work starts, so the background work never
  // touches the edit.
  run_in_background(this, port(), [&] { dm->ConnectSource(path); });
}

void TMainfrm::btnDClick() {
  migrate::TBAS_DMFrm* dm = nullptr;
  if (!data::run_step(port(), [&] { dm = &program_.bas_dm(); })) return;
  std::string path = ss(EdtDataD->text());
  run_in_background(this, port(), [&] { dm->ConnectTarget(path); });
}

void TMainfrm::btnShowPassClick() {
  // Only an exact match with `kAccessCode` shows `Panel2`; any other text shows an information box
  // on the port.
  if (EdtPass->text() == kAccessCode)
    Panel2->show();
  else
    port().info("密码错误！");
  // Focus goes back to the access field after both outcomes, so another code can be typed at once.
  EdtPass->setFocus();
}

void TMainfrm::launch(const char* window_class) {
  // An unknown class name makes `open_converter_window` throw `std::logic_error`; `run_step` takes
  // that error, so it never leaves the slot.
  data::run_step(port(), [&] { program_.open_converter_window(window_class); });
}

void TMainfrm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  QCoreApplication::quit();  // closing the main window ends the program, whatever else is open
}

}  // namespace bm::app
