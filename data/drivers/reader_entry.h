// The first thing a program's main does: a run started as a source reader serves its parent and
// ends; any other run notes that it can start readers of its own.
//
//   int main(int argc, char** argv) {
//     if (auto code = bm::data::run_source_reader_if_asked(argc, argv)) return *code;
//     ...
#pragma once
#include <optional>

namespace bm::data {

std::optional<int> run_source_reader_if_asked(int argc, char** argv);

}  // namespace bm::data
