// Which source field fills which destination column in a copy job.
#pragma once
#include <string>
#include <vector>

#include "data/driver.h"

namespace bm::data {

struct FieldPair {
  int source;  // index in the source row
  int dest;    // index in the destination's columns
};

// Mapping lines ("DEST=src" or "NAME") pair the fields they name; a destination column no line
// names keeps its default. Without lines the fields pair by position where the two layouts
// agree; where both sides hold the same names in another order they pair by name. A position
// whose two names differ and match nothing on the other side is refused, naming both, as is a
// source field with nowhere to go, an unknown or computed field, and an array field. Every
// refusal raises DbError before a row moves.
std::vector<FieldPair> pair_fields(const std::vector<ColumnInfo>& source, const std::string& source_name,
                                   const TableInfo& dest, const std::vector<std::string>& mappings);

// Case-insensitive comparison of names (ASCII letters; other bytes compare as they are).
bool same_name(const std::string& a, const std::string& b);

}  // namespace bm::data
