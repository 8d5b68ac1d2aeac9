// The main of a test program that starts source readers: a run started as one serves its parent.
#include <gtest/gtest.h>

#include "data/drivers/reader_entry.h"

int main(int argc, char** argv) {
  if (auto code = bm::data::run_source_reader_if_asked(argc, argv)) return *code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
