/*
 * Builds a converter's window from its definition and routes every button press to one method. The
 * definition's buttons are merged with the standard connect and execute buttons. The window then
 * lays out the source and target fields with browse buttons, the optional note, the check-box band
 * with the execute button, the step-button column, the instruction memo and the progress strip,
 * and finally sizes itself. Each button passes its object name to press(). press() either opens
 * another window for a listed window step, or reads the fields and ticked boxes and runs the data
 * module's press on a worker thread through run_in_background.
 */
#include "app/converter_window.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/background.h"
#include "app/file_choice.h"
#include "app/operation_panel.h"
#include "app/program.h"
#include "app/program_tables.h"
#include "app/qt_text.h"
#include "converters/button_names.h"
#include "converters/window_common.h"

namespace bm::app {

using converters::ButtonDef;

namespace {

// The buttons every converter window has, with their usual captions; a definition may restate
// them with its own.
const std::vector<ButtonDef>& standard_buttons() {
  // Built once, on the first call; the returned reference stays valid for the rest of the program.
  static const std::vector<ButtonDef> list = {converters::window::connect_source_button(),
                                              converters::window::connect_target_button(),
                                              converters::window::execute_button()};
  return list;
}
// Names this accepts are kept out of the step column; the connect and execute buttons are instead
// placed by name at fixed spots.
bool is_standard(const std::string& name) { return converters::names::is_data_module_operation(name); }

// Steps that open a window rather than run on the data module.
struct WindowStep {
  // Both window_class and button must match, so the same button name in another converter's window
  // still goes to that converter's data module.
  const char* window_class;
  const char* button;
  void (*run)(Program&);
};
const std::vector<WindowStep>& window_steps() {
  static const std::vector<WindowStep> list = {
      {"TfrmGZ", "btnTEST", [](Program& p) { p.open_statistics_window(); }},
  };
  return list;
}

// The object name set here is what connect_press reads back, so a press reports the definition's
// name, never the caption.
QPushButton* make_button(QWidget* parent, const ButtonDef& def) {
  auto* b = new QPushButton(qs(def.caption), parent);
  b->setObjectName(qs(def.name));
  b->setVisible(def.visible);
  b->setEnabled(def.enabled);
  if (def.bold) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  return b;
}

}  // namespace

ConverterWindow::ConverterWindow(Program& program, const ConverterEntry& entry)
    : QDialog(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      program_(program),
      entry_(entry),
      def_(entry.definition()),
      port_(this, program.injected_port) {
  setObjectName(qs(object_name(entry.window_class)));
  setProperty("className", entry.window_class);
  setWindowTitle(qs(def_.window.caption));
  setSizeGripEnabled(true);

  // The definition's buttons, and the standard ones it does not restate.
  std::vector<ButtonDef> buttons = def_.window.buttons;
  // A standard button is added only when no definition button has its name. If the definition
  // restates the execute button with its own caption, that caption is kept, and only the two
  // connect buttons are appended.
  for (const auto& s : standard_buttons()) {
    bool restated = false;
    for (const auto& b : buttons) restated = restated || b.name == s.name;
    if (!restated) buttons.push_back(s);
  }
  // Throws std::logic_error, which leaves the constructor, when no merged button has the name.
  auto find = [&](const std::string& name) -> const ButtonDef& {
    for (const auto& b : buttons)
      if (b.name == name) return b;
    throw std::logic_error("no button " + name);
  };

  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  root->addLayout(grid);
  build_fields(grid);
  auto connect_press = [this](QPushButton* b) {
    std::string name = ss(b->objectName());
    connect(b, &QPushButton::clicked, this, [this, name] { press(name); });
  };
  // Column 3 of rows 0 and 1, beside the two field rows that build_fields filled.
  auto* btnS = make_button(this, find(converters::names::kConnectSource));
  auto* btnD = make_button(this, find(converters::names::kConnectTarget));
  grid->addWidget(btnS, 0, 3);
  grid->addWidget(btnD, 1, 3);
  connect_press(btnS);
  connect_press(btnD);

  if (!def_.window.note.empty()) {
    auto* note = new QLabel(qs(def_.window.note), this);
    note->setObjectName("LabelNote");
    note->setStyleSheet("color: blue;");
    root->addWidget(note);
  }

  // As on the main window's copy tab: the check-box groups side by side in one band with
  // "执  行" under them, the step buttons in a column beside them.
  auto* middle = new QHBoxLayout;
  root->addLayout(middle);
  auto* left = new QVBoxLayout;
  middle->addLayout(left, 3);
  left->addWidget(build_boxes());
  auto* execute = make_button(this, find(converters::names::kExecute));
  connect_press(execute);
  left->addWidget(execute);
  left->addStretch();

  auto* steps = new QVBoxLayout;
  middle->addLayout(steps, 1);
  // Definition order; the standard buttons appended above are all skipped here, since they are
  // placed elsewhere.
  for (const auto& b : buttons) {
    if (is_standard(b.name)) continue;
    auto* button = make_button(this, b);
    button->setMinimumHeight(30);
    connect_press(button);
    if (auto* label = label_for(b.name)) {
      auto* row = new QHBoxLayout;
      row->addWidget(button, 1);
      row->addWidget(label);
      steps->addLayout(row);
    } else {
      steps->addWidget(button);
    }
  }
  steps->addStretch();
  // With auto-default off, the dialog never presses a default button on Enter behind
  // keyPressEvent's back.
  for (auto* b : findChildren<QPushButton*>()) b->setAutoDefault(false);  // Enter is handled below

  // The instruction memo takes what height is left; a window without memo lines has none.
  if (!def_.window.memo.empty()) {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(qs(def_.window.memo_name));
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (const auto& line : def_.window.memo) memo->appendPlainText(qs(line));
    memo->moveCursor(QTextCursor::Start);
    int line = memo->fontMetrics().lineSpacing();
    // The minimum height is kMemoMinLines lines plus both frame edges plus 8 pixels. With 16-pixel
    // lines and a 1-pixel frame that is 16*6+2+8 = 106.
    memo->setMinimumHeight(line * kMemoMinLines + 2 * memo->frameWidth() + 8);
    // Capped at kMemoMaxLines: 30 memo lines give 22, and 4 give 4.
    memo_lines_ = std::min<int>(static_cast<int>(def_.window.memo.size()), kMemoMaxLines);
    root->addWidget(memo, 1);
  }
  // This strip is what run_in_background shows the operation on when this window is passed as
  // `from`.
  root->addWidget(new OperationPanel(this));
  // Called last, because it reads the size hint of the finished layout.
  fit_to_screen();
}

void ConverterWindow::fit_to_screen() {
  // Grows the memo towards its lines, within the height a 1366x768 screen leaves.
  QSize size = sizeHint();
  if (auto* memo = findChild<QPlainTextEdit*>()) {
    // With 16-pixel lines, 22 wanted lines and a 1-pixel frame, wanted is 16*22+2+8 = 362. A memo
    // hinting 200 therefore grows the window by 162.
    int wanted = memo->fontMetrics().lineSpacing() * memo_lines_ + 2 * memo->frameWidth() + 8;
    size.rheight() += std::max(0, wanted - memo->sizeHint().height());
  }
  // The cap is applied first and the minimum size hint second, so when they conflict the minimum
  // wins.
  size = size.boundedTo(kLargestWindow).expandedTo(minimumSizeHint());
  resize(size);
}

void ConverterWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape would close the window and lose its ticked boxes.
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter presses the focused button, and nothing when a field has the focus.
      if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) b->click();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

QLabel* ConverterWindow::label_for(const std::string& control) {
  for (const auto& l : def_.window.labels)
    if (l.control == control && l.place == converters::LabelDef::Place::Beside) return new QLabel(qs(l.text), this);
  return nullptr;
}

// Each row's edit is stored through row.edit into source_ or target_, which press() reads. The
// row's enabled flag covers both the field and its browse button.
void ConverterWindow::build_fields(QGridLayout* grid) {
  const auto& w = def_.window;
  struct Row {
    const char* label;
    const char* field;
    const char* open;
    const std::string& text;
    bool enabled;
    QLineEdit** edit;
  } rows[] = {{"源数据库:", converters::names::kSourceField, converters::names::kOpenSource, w.source_default, w.source_enabled, &source_},
              {"目标数据库:", converters::names::kTargetField, converters::names::kOpenTarget, w.target_default, w.target_enabled, &target_}};
  int r = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(row.label, this);
    grid->addWidget(label, r, 0);
    auto* edit = new QLineEdit(qs(row.text), this);
    label->setBuddy(edit);
    edit->setObjectName(row.field);
    edit->setMinimumWidth(300);
    edit->setEnabled(row.enabled);
    *row.edit = edit;
    grid->addWidget(edit, r, 1);
    auto* open = new QPushButton(this);
    open->setObjectName(row.open);
    open->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    open->setEnabled(row.enabled);
    // The dialog comes from program_.file_dialog, so a replaced dialog function is used here too.
    connect(open, &QPushButton::clicked, this, [this, edit] { browse_into(program_.file_dialog, this, edit); });
    grid->addWidget(open, r, 2);
    ++r;
  }
  // Only the field column takes extra width.
  grid->setColumnStretch(1, 1);
}

QWidget* ConverterWindow::build_boxes() {
  const auto& w = def_.window;
  // A definition without groups shows the shared catalogue.
  const auto& groups = w.groups.empty() ? converters::check_box_catalogue() : w.groups;
  auto* area = new QWidget(this);
  auto* v = new QVBoxLayout(area);
  v->setContentsMargins(0, 0, 0, 0);
  auto* band = new QHBoxLayout;
  v->addLayout(band);
  auto* loose = new QVBoxLayout;
  v->addLayout(loose);
  auto add_box = [&](QWidget* holder, const converters::CheckBoxDef& c) {
    auto* cb = new QCheckBox(qs(c.caption), holder);
    cb->setObjectName(qs(c.name));
    // A box is enabled only when its name is listed in enabled_boxes; every other box stays
    // disabled, and ticked() ignores it.
    cb->setEnabled(w.enabled_boxes.count(c.name) != 0);
    cb->setVisible(c.visible);
    return cb;
  };
  for (const auto& g : groups) {
    if (g.caption.empty()) {
      // Boxes outside the group boxes stand under the band, each with the label that explains it.
      for (const auto& c : g.boxes) {
        loose->addWidget(add_box(area, c));
        for (const auto& l : w.labels)
          if (l.control == c.name && l.place == converters::LabelDef::Place::Under)
            loose->addWidget(new QLabel(qs(l.text), area));
      }
      continue;
    }
    auto* holder = new QGroupBox(qs(g.caption), area);
    // A disabled group box disables its child boxes as well in Qt, so their ticks are not reported
    // either.
    holder->setEnabled(!w.disabled_groups.count(g.caption));
    auto* cells = new QGridLayout(holder);
    int i = 0;
    for (const auto& c : g.boxes) {
      // A long group continues in a further column.
      cells->addWidget(add_box(holder, c), i % kBoxesPerColumn, i / kBoxesPerColumn);
      ++i;
    }
    // The stretch below the last row keeps short groups packed at the top.
    cells->setRowStretch(kBoxesPerColumn, 1);
    band->addWidget(holder, 0, Qt::AlignTop);
  }
  band->addStretch();
  // Labels that explain no particular control.
  for (const auto& l : w.labels)
    if (l.control.empty()) loose->addWidget(new QLabel(qs(l.text), area));
  return area;
}

std::set<std::string> ConverterWindow::ticked() const {
  std::set<std::string> names;
  // Searches every descendant, so boxes inside group boxes and loose ones are all found. A checked
  // box that is disabled, either itself or through its group, is left out.
  for (auto* cb : findChildren<QCheckBox*>())
    if (cb->isChecked() && cb->isEnabled()) names.insert(ss(cb->objectName()));
  return names;
}

void ConverterWindow::press(const std::string& button) {
  data::MessagePort& port = port_.get();
  for (const auto& s : window_steps()) {
    if (button == s.button && entry_.window_class == std::string(s.window_class)) {
      // A window step runs directly on the window's thread under run_step's guard, not on a worker
      // thread.
      data::run_step(port, [&] { s.run(program_); });
      return;
    }
  }
  // Read through a pointer-to-member of Program, so every window of one converter reaches the same
  // module. It is null when the module was not created.
  converters::ConverterDM* dm = program_.*(entry_.dm);
  if (!dm) {
    port.error(std::string("数据模块 ") + entry_.dm_class + " 未能创建");
    return;
  }
  // What the operation needs from the window is read here, on the window's thread.
  const converters::ConverterDM::WindowState state{ss(source_->text()), ss(target_->text()), ticked()};
  // Set on each press, so a module shared by several windows reports to the window that was
  // pressed.
  dm->port = &port;
  dm->window_boxes = state.ticked;
  // The box of a stop or a failure says plainly whether the target's triggers are still off.
  run_in_background(this, port, [&] { dm->triggers.run([&] { dm->press(button, state); }); });
}

}  // namespace bm::app
