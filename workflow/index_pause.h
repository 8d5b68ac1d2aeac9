// The target's plain indexes switched off while copy jobs fill its tables and built again once
// they are done, as a restore builds indexes after the data. Plain: not unique and behind no
// primary key, unique or foreign key constraint; those stay on, they guard the rows.
#pragma once
#include <string>
#include <vector>

#include "data/connection.h"

namespace bm::workflow {

class PlainIndexPause {
 public:
  // Switches off the active plain indexes of `tables` (a Firebird target; nothing otherwise).
  // An index that will not switch off stays on and is left alone.
  PlainIndexPause(data::Connection& target, const std::vector<std::string>& tables);
  // Switches on whatever is still off, errors swallowed: for a step ended by an exception.
  ~PlainIndexPause();
  PlainIndexPause(const PlainIndexPause&) = delete;
  PlainIndexPause& operator=(const PlainIndexPause&) = delete;

  // Switches every paused index on again (each is tried). Throws DbError naming the indexes that
  // stayed off, with the database's reason.
  void resume();
  const std::vector<std::string>& paused() const { return paused_; }

 private:
  data::Connection& target_;
  std::vector<std::string> paused_;
};

}  // namespace bm::workflow
