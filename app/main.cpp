// The desktop program. Nothing is read at start but one explicit demo option:
//   bookmove [--sqlserver-standin FOLDER]   serve SQL Server databases from the stand-in's folder
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "app/program.h"
#include "app/program_look.h"
#include "data/drivers/install.h"
#include "data/drivers/reader_entry.h"
#include "standin/use_standin.h"

int main(int argc, char** argv) {
  // Started by another run of this program to read a source database beside it: no window.
  if (auto code = bm::data::run_source_reader_if_asked(argc, argv)) return *code;
  QApplication app(argc, argv);
  QApplication::setApplicationName("bookmove");  // no display name: it would follow every window title
  bm::app::apply_program_look(app);
  if (!bm::app::chinese_font_installed())
    std::fprintf(stderr,
                 "提示：本机没有能显示中文的字体，窗口里的中文会显示成方框。请先安装一种中文字体"
                 "（Debian: fonts-wqy-microhei；scripts/install-deps.sh 会安装它）。\n"
                 "Note: no installed font can draw Chinese; install one (e.g. fonts-wqy-microhei).\n");
  bm::data::install_default_drivers();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sqlserver-standin") == 0 && i + 1 < argc) {
      try {
        bm::data::use_sqlserver_standin(argv[++i]);
      } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "提示", QString::fromStdString(e.what()));
        return 1;
      }
    }
  }
  bm::app::Program program;
  program.start();
  program.Mainfrm->show();
  return app.exec();
}
