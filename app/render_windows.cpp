// Renders every window of the program to PNG files, offscreen:
//   render_windows OUTPUT_FOLDER [FONT_FILE]
// The font file (a CJK font) is loaded and made the program's font, so the Chinese captions
// render without a display's font configuration.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>

#include "app/converter_window.h"
#include "app/gz_statistics_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_look.h"
#include "app/program_tables.h"
#include "app/test_rules_window.h"

namespace {

// A laptop screen of 1366x768 with a 40-pixel task bar; each window sits at its top left below
// a drawn title bar, so a person sees whether the whole window fits.
constexpr int kScreenWidth = 1366, kScreenHeight = 768, kTaskBar = 40, kTitleBar = 32;

QImage on_screen(QWidget& w, const QPixmap& window) {
  QImage screen(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  screen.fill(QColor(0x3a, 0x6e, 0xa5));
  QPainter p(&screen);
  p.fillRect(0, kScreenHeight - kTaskBar, kScreenWidth, kTaskBar, QColor(0x20, 0x20, 0x20));
  p.fillRect(0, 0, window.width(), kTitleBar, QColor(0xdd, 0xe4, 0xee));
  p.setPen(Qt::black);
  p.drawText(QRect(8, 0, window.width() - 16, kTitleBar), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
  p.drawPixmap(0, kTitleBar, window);
  // What a screen of this size cannot show is marked in red.
  p.setPen(QPen(Qt::red, 2));
  p.drawLine(0, kScreenHeight - kTaskBar, kScreenWidth, kScreenHeight - kTaskBar);
  return screen;
}

bool save(QWidget& w, const QString& folder, const QString& name) {
  w.show();
  QApplication::processEvents();
  QPixmap window = w.grab();
  QString file = QDir(folder).filePath(name + ".png");
  QString screen_file = QDir(folder).filePath(name + "-1366x768.png");
  bool fits = window.width() <= kScreenWidth && window.height() + kTitleBar <= kScreenHeight - kTaskBar;
  bool ok = window.save(file) && on_screen(w, window).save(screen_file);
  std::printf("%s %s and %s (%dx%d%s)\n", ok ? "wrote" : "FAILED", file.toLocal8Bit().constData(),
              screen_file.toLocal8Bit().constData(), window.width(), window.height(),
              fits ? "" : ", TOO LARGE for 1366x768");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bm::app::apply_program_look(app);
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_windows OUTPUT_FOLDER [FONT_FILE]\n");
    return 2;
  }
  QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  if (argc > 2) {
    int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    if (id >= 0) {
      QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
      font.setPointSize(10);
      QApplication::setFont(font);
    } else {
      std::fprintf(stderr, "cannot load the font %s\n", argv[2]);
    }
  }

  bm::data::SilentPort silent;  // no box may block the rendering
  bm::app::Program program(&silent);
  program.exec_modal = [](QDialog& d) { d.show(); };
  program.start();

  bool ok = true;
  auto& main = *program.Mainfrm;
  main.findChild<QPushButton*>("btnShowPass")->click();  // with the launcher panel shown
  auto* tabs = main.findChild<QTabWidget*>("PageControl1");
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    ok &= save(main, folder, QString("Mainfrm-tab%1").arg(i + 1));
  }
  for (const auto& entry : bm::app::converter_entries()) {
    bm::app::ConverterWindow* w = program.*(entry.window);
    if (!w) w = program.open_converter_window(entry.window_class);
    ok &= save(*w, folder, QString::fromStdString(bm::app::object_name(entry.window_class)));
  }
  if (program.frmTest) ok &= save(*program.frmTest, folder, "frmTest");
  if (program.gzToqimshowfrm) ok &= save(*program.gzToqimshowfrm, folder, "gzToqimshowfrm");
  std::printf("pictures in %s\n", QDir(folder).absolutePath().toLocal8Bit().constData());
  return ok ? 0 : 1;
}
