/*
 * Finds the tables a copy job reads by scanning SQL text for FROM and JOIN. tokens splits a
 * statement into words. objects_read takes the object names that follow those keywords.
 * tables_read swaps in the text of any view the definition's commands create, and repeats until
 * only plain objects are left. unlisted_reads compares that result with each job's feed, with
 * every name reduced by object_name to the same form.
 */
#include "converters/tables_read.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace bm::converters {

namespace {

std::string upper(std::string s) {
  // std::toupper changes ASCII letters; other bytes, such as those of UTF-8 text, are left as they
  // are.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Words of a statement; parentheses and commas are words of their own.
std::vector<std::string> tokens(const std::string& sql) {
  std::vector<std::string> out;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) out.push_back(word);
    word.clear();
  };
  // Whitespace and ';' only separate words. For example, "FROM a,b)" becomes FROM, a, ",", b, ")".
  for (unsigned char c : sql) {
    if (std::isspace(c) || c == ';') {
      flush();
    } else if (c == '(' || c == ')' || c == ',') {
      flush();
      out.push_back(std::string(1, static_cast<char>(c)));
    } else {
      word += static_cast<char>(c);
    }
  }
  flush();
  return out;
}

// "dbo.[spzlk]" -> "SPZLK"
std::string object_name(std::string w) {
  // Only the part after the last dot is kept, so "db.dbo.x" gives "X".
  size_t dot = w.rfind('.');
  if (dot != std::string::npos) w = w.substr(dot + 1);
  w.erase(std::remove(w.begin(), w.end(), '['), w.end());
  w.erase(std::remove(w.begin(), w.end(), ']'), w.end());
  return upper(w);
}

bool ends_a_from_item(const std::string& w) {
  // These words end a FROM item, so the alias scan in objects_read stops at them.
  static const std::set<std::string> words = {"WHERE", "GROUP", "ORDER", "INNER", "LEFT",  "RIGHT", "FULL",
                                              "OUTER", "JOIN",  "ON",    "UNION", "HAVING", "CROSS", ")",
                                              "WITH",  "OPTION"};
  return words.count(upper(w)) != 0;
}

// The views the definition's command objects create, by name, with their text.
std::map<std::string, std::string> created_views(const ConverterDefinition& d) {
  std::map<std::string, std::string> out;
  for (const auto& c : d.commands) {
    std::string text;
    for (const auto& l : c.lines) text += l + "\n";
    auto t = tokens(text);
    // Only commands whose text starts with CREATE VIEW are recorded, and a later view with the
    // same name replaces an earlier one.
    if (t.size() > 2 && upper(t[0]) == "CREATE" && upper(t[1]) == "VIEW") out[object_name(t[2])] = text;
  }
  return out;
}

}  // namespace

std::set<std::string> objects_read(const std::string& sql) {
  std::set<std::string> out;
  auto t = tokens(sql);
  // A FROM or JOIN as the last token is skipped. Every token is visited, so the FROM inside a
  // subquery is found on its own pass.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    std::string w = upper(t[i]);
    if (w != "FROM" && w != "JOIN") continue;
    size_t at = i + 1;
    // A "(" after the keyword opens a subquery, which is not an object name.
    while (at < t.size() && t[at] != "(") {
      out.insert(object_name(t[at]));
      // Past an alias (with or without AS) to a comma that lists another table.
      size_t next = at + 1;
      while (next < t.size() && t[next] != "," && !ends_a_from_item(t[next]) && next < at + 3) ++next;
      // JOIN takes only one object. Trace "FROM a x, b": after a, next moves past x to ",", so b
      // is read next.
      if (w != "FROM" || next >= t.size() || t[next] != ",") break;
      at = next + 1;
    }
  }
  return out;
}

std::set<std::string> tables_read(const ConverterDefinition& d, const JobDef& job) {
  auto views = created_views(d);
  std::set<std::string> out, seen;
  // seen makes each view expand only once, so views that read each other still end. Views are
  // expanded, never reported.
  std::vector<std::string> todo(1, job.source_sql);
  while (!todo.empty()) {
    std::string sql = todo.back();
    todo.pop_back();
    for (const auto& o : objects_read(sql)) {
      auto v = views.find(o);
      if (v == views.end()) {
        out.insert(o);
      } else if (seen.insert(o).second) {
        todo.push_back(v->second);
      }
    }
  }
  return out;
}

std::vector<std::string> unlisted_reads(const ConverterDefinition& d) {
  std::vector<std::string> out;
  for (const auto& j : d.jobs) {
    std::set<std::string> listed;
    // Feed names go through object_name too, so "dbo.[spzlk]" matches SPZLK.
    for (const auto& t : j.feed.tables) listed.insert(object_name(t));
    for (const auto& t : j.feed.joined) listed.insert(object_name(t));
    for (const auto& t : j.feed.views) listed.insert(object_name(t));
    for (const auto& t : tables_read(d, j))
      if (!listed.count(t))
        out.push_back("BatchMove" + std::to_string(j.number) + ": reads " + t +
                      ", which its feed neither counts, nor lists as joined, nor declares as a view");
  }
  return out;
}

}  // namespace bm::converters
