/*
 * Decides which source field fills which destination column before any row moves. pair_fields
 * picks one of two strategies: the mapping lines when at least one of them is non-blank, otherwise
 * positional pairing in which a matching name anywhere on the other side beats the position. Both
 * strategies resolve names through find_column and same_name, which ignores ASCII case. The chosen
 * pairs are then refused as a whole when empty or when either side of any pair is an array field.
 * Every refusal is a DbError.
 */
#include "data/batch_move_pairing.h"

#include <algorithm>
#include <cctype>

namespace bm::data {

namespace {

std::string trim(const std::string& s) {
  // A string of only spaces, tabs or line breaks yields an empty string, which is how blank
  // mapping lines are recognised and skipped.
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Linear scan. When two columns differ only in case, the first one wins. Returns -1 when nothing
// matches.
int find_column(const std::vector<ColumnInfo>& cols, const std::string& name) {
  for (size_t i = 0; i < cols.size(); ++i)
    if (same_name(cols[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Only columns that take part in a pair are checked, so an array column that no pair uses does not
// stop the job.
void refuse_arrays(const std::vector<FieldPair>& pairs, const std::vector<ColumnInfo>& source,
                   const std::string& source_name, const TableInfo& dest) {
  for (const auto& p : pairs) {
    if (source[p.source].array)
      throw DbError("Field '" + source[p.source].name + "' of " + source_name +
                    " is an array; arrays are not copied");
    if (dest.columns[p.dest].array)
      throw DbError("Field '" + dest.columns[p.dest].name + "' of table " + dest.name +
                    " is an array; arrays are not copied");
  }
}

// A line without '=' names both sides, so "NAME" pairs destination NAME with source NAME. "BOOK_ID
// = ID" trims to destination BOOK_ID and source ID. The destination name is resolved before the
// source name, so a line wrong on both sides reports the destination.
std::vector<FieldPair> by_mapping_lines(const std::vector<ColumnInfo>& scols, const std::string& source_name,
                                        const TableInfo& dest, const std::vector<std::string>& mappings) {
  std::vector<FieldPair> pairs;
  for (const auto& raw : mappings) {
    std::string line = trim(raw);
    if (line.empty()) continue;
    auto eq = line.find('=');
    std::string d = trim(eq == std::string::npos ? line : line.substr(0, eq));
    std::string s = trim(eq == std::string::npos ? line : line.substr(eq + 1));
    int di = find_column(dest.columns, d);
    if (di < 0) throw DbError("Field '" + d + "' not found in table " + dest.name);
    int si = find_column(scols, s);
    if (si < 0) throw DbError("Field '" + s + "' not found in " + source_name);
    if (dest.columns[di].computed)
      throw DbError("Field '" + d + "' of table " + dest.name + " is computed and cannot be written");
    // A later line for the same destination field replaces the earlier one.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const FieldPair& p) { return p.dest == di; }),
                pairs.end());
    // The replacing pair goes to the end, so "A=x", "B=y", "A=z" give B from y, then A from z. One
    // source field may still fill several destinations.
    pairs.push_back({si, di});
  }
  return pairs;
}

std::vector<FieldPair> by_position(const std::vector<ColumnInfo>& scols, const std::string& source_name,
                                   const TableInfo& dest) {
  const auto& dcols = dest.columns;
  std::vector<FieldPair> pairs;
  for (size_t i = 0; i < scols.size(); ++i) {
    const std::string& name = scols[i].name;
    // The same name elsewhere on the other side wins over the position: a column moved, or
    // columns added in the middle of an upgraded table.
    int by_name = name.empty() ? -1 : find_column(dcols, name);
    // A computed destination found by name drops this source field silently. It does not fall back
    // to its position.
    if (by_name >= 0) {
      if (!dcols[by_name].computed) pairs.push_back({static_cast<int>(i), by_name});
      continue;
    }
    // Example: a third source field against a two-column table, whose name matches no destination
    // column.
    if (i >= dcols.size())
      throw DbError("Field '" + name + "' of " + source_name + " has no field to go to in table " + dest.name);
    const std::string& partner = dcols[i].name;
    // An expression without a name takes the position; so does a pair of names that differ while
    // the destination's name is nowhere in the source.
    if (!name.empty() && find_column(scols, partner) < 0)
      throw DbError("Field '" + name + "' of " + source_name + " and field '" + partner + "' of table " +
                    dest.name + " stand at the same position under different names; name the pairs in "
                    "mapping lines");
    // A named field that gets here has a partner column whose name occurs elsewhere in the source,
    // so that column is taken by name and this field has nowhere to go. Only unnamed fields reach
    // the positional pair.
    if (!name.empty())
      throw DbError("Field '" + name + "' of " + source_name + " has no field to go to in table " + dest.name);
    // An unnamed field facing a computed column is dropped without error.
    if (!dcols[i].computed) pairs.push_back({static_cast<int>(i), static_cast<int>(i)});
  }
  // Two source fields may not fill one column.
  for (size_t a = 0; a < pairs.size(); ++a)
    for (size_t b = a + 1; b < pairs.size(); ++b)
      if (pairs[a].dest == pairs[b].dest)
        throw DbError("Fields '" + scols[pairs[a].source].name + "' and '" + scols[pairs[b].source].name +
                      "' of " + source_name + " both go to field '" + dcols[pairs[a].dest].name + "' of table " +
                      dest.name);
  // The check above catches, for example, an unnamed expression at position 1 when another source
  // field already took column 1 by name, or two source names differing only in case that both find
  // the same column.
  return pairs;
}

}  // namespace

// Lengths must match first. tolower is applied per byte, so under the C locale only ASCII letters
// fold, and bytes of multi-byte names must be equal.
bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<FieldPair> pair_fields(const std::vector<ColumnInfo>& source, const std::string& source_name,
                                   const TableInfo& dest, const std::vector<std::string>& mappings) {
  // A list holding only blank lines counts as no lines and falls back to positional pairing.
  bool has_lines = std::any_of(mappings.begin(), mappings.end(), [](const std::string& l) { return !trim(l).empty(); });
  std::vector<FieldPair> pairs =
      has_lines ? by_mapping_lines(source, source_name, dest, mappings) : by_position(source, source_name, dest);
  if (pairs.empty()) throw DbError("no field to copy into table " + dest.name);
  refuse_arrays(pairs, source, source_name, dest);
  return pairs;
}

}  // namespace bm::data
