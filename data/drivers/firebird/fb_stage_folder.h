// Where staged rows wait for the engine: a folder of this run's own that only this user can reach
// (made fresh, checked to be a real folder of ours), and in it a folder of files that exists only
// while a stage is in use. The engine of a database that rows are copied into may read external
// files there and nowhere else; every other database gets no external-file access at all.
#pragma once
#include <string>

namespace bm::data::firebird {

// The folder of stage files, made on first use (stale folders of earlier runs are removed first),
// or empty when none can be had: rows then go one by one.
const std::string& stage_files_folder();
// Why there is no stage folder, or empty.
const std::string& stage_folder_problem();
// The engine configuration of an attachment that copies rows in: empty when there is no folder.
std::string stage_config();

// Holds the folder of stage files while a stage uses it: the first holder makes it, the last one
// removes it with whatever is left in it.
class StageFilesInUse {
 public:
  StageFilesInUse();
  ~StageFilesInUse();
  StageFilesInUse(const StageFilesInUse&) = delete;
  StageFilesInUse& operator=(const StageFilesInUse&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

// Stage tables of this process that are in use (an attachment cleaning up leftovers spares them).
void stage_table_made(const std::string& name);
void stage_table_gone(const std::string& name);
bool stage_table_live(const std::string& name);

// The one line a person is told when rows go one by one for want of a stage folder: the text the
// first time it is asked for, empty after that.
std::string take_stage_folder_notice();

}  // namespace bm::data::firebird
