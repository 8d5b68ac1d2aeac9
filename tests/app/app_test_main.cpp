// The main of the window tests: an offscreen application around the test run.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/program_look.h"
#include "data/drivers/install.h"
#include "platform/environment.h"

int main(int argc, char** argv) {
  // Also when started by hand.
  if (!bm::platform::environment_variable("QT_QPA_PLATFORM")) bm::platform::set_environment_variable("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bm::app::apply_program_look(app);  // as the program starts
  bm::data::install_default_drivers();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
