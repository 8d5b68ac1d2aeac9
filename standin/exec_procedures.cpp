// EXEC from its syntax tree: stored procedures, user functions, dynamic SQL and the system
// procedures the stand-in knows; trigger bodies run the same way.
#include "standin/sql_parser.h"
#include "standin/sqlite_values.h"
#include "standin/standin_session.h"
#include "data/error.h"

namespace bm::data::standin {

namespace {

// The catalog's parameter lines of a routine: "@name type[=default]".
std::vector<std::string> parameter_lines(const std::string& params) {
  // Only lines ended by '\n' are kept, so text after the last newline is dropped. "@a int\n@b
  // int=5\n" gives two lines.
  std::vector<std::string> lines;
  std::string cur;
  for (char c : params) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return lines;
}

// The lower-cased text before the first space: "@B int" gives "@b". A line with no space gives the
// whole line.
std::string parameter_name(const std::string& line) { return lower(line.substr(0, line.find(' '))); }

}  // namespace

// Whether an argument is Unicode text: an N'...' literal, or a variable declared nchar, nvarchar,
// ntext or sysname.
bool StandinSession::unicode_text(const ast::Expr& x) const {
  // Only an argument of exactly two tokens whose first token is a string or a variable is
  // examined; any other argument is not Unicode.
  if (x.tokens.size() != 2) return false;
  const Token& t = x.tokens[0];
  if (t.kind == Token::Kind::String) return t.unicode;
  if (t.kind != Token::Kind::Variable) return false;
  const auto& vars = frames_.back()->vars;
  auto it = vars.find(lower(t.text));
  // Variables are looked up in the innermost frame only.
  return it != vars.end() && (it->second.type.is_unicode() || it->second.type.name == "sysname");
}

void StandinSession::run_exec(const ast::Exec& x, Params& p, int64_t& rows) {
  if (x.procedure.empty()) {
    // EXEC ('text' + @variable ...): dynamic SQL
    run_dynamic(value_text(evaluate(x.text, p)), rows);
    return;
  }
  std::vector<std::pair<std::string, Value>> args;
  for (auto& a : x.arguments) {
    Value v;
    // An argument with no tokens is read as a default Token, so it goes to evaluate.
    const Token& first = a.value.tokens.empty() ? Token{} : a.value.tokens[0];
    if (a.is_default) v = std::monostate{};
    else if (first.kind == Token::Kind::Word && !first.is_word("NULL")) v = first.text;  // a bare word is text
    else v = evaluate(a.value, p);
    // Names are lower-cased; a positional argument has an empty name.
    args.emplace_back(lower(a.name), v);
  }
  std::string lname = lower(x.procedure);
  // These are passed by position to system_procedure, and any argument names are dropped.
  if (lname == "sp_rename" || lname == "sp_msforeachtable" || lname == "sp_executesql") {
    if (lname == "sp_executesql" && !x.arguments.empty() && !unicode_text(x.arguments[0].value))
      throw DbError("Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'.");
    std::vector<Value> values;
    for (auto& a : args) values.push_back(a.second);
    system_procedure(lname, values);
    return;
  }
  auto proc = catalog_.routine(x.procedure);
  if (!proc || proc->kind != "P") {
    // For an EXEC implied at the start of a batch, an unknown name is reported as a syntax error
    // near it.
    if (x.implicit) throw DbError(syntax_error_near(Token{Token::Kind::Word, x.procedure}));
    throw DbError("Could not find stored procedure '" + x.procedure + "'.");
  }
  // Positional arguments take the parameters in order.
  std::vector<std::string> order;
  for (auto& line : parameter_lines(proc->params)) order.push_back(parameter_name(line));
  std::map<std::string, Value> named;
  size_t pos = 0;
  // Positional arguments fill the declared parameters in order. A later argument for the same
  // parameter replaces an earlier one.
  for (auto& [pname, v] : args) {
    if (pname.empty()) {
      if (pos >= order.size())
        throw DbError("Procedure or function " + proc->name + " has too many arguments specified.");
      named[order[pos++]] = v;
    } else {
      named[pname] = v;
    }
  }
  run_procedure(*proc, named, rows);
}

// Each declared parameter takes the supplied value converted to its type, or else its default, or
// else raises an error. Supplied names left unmatched raise an error after that.
void StandinSession::run_procedure(const RoutineDef& proc, std::map<std::string, Value> args, int64_t& rows) {
  Frame frame;
  frame.reports = frames_.back()->reports;  // a procedure's results go where its caller's go
  for (const auto& line : parameter_lines(proc.params)) {
    auto sp = line.find(' ');
    std::string pname = parameter_name(line);
    // Text after the name: the type, then any "=default".
    std::string rest = line.substr(sp + 1);
    auto eq = rest.find('=');
    Variable v;
    v.type = type_from_text(eq == std::string::npos ? rest : rest.substr(0, eq));
    auto a = args.find(pname);
    if (a != args.end()) {
      Stored st = store_value(a->second, v.type);
      // A value that cannot be stored in the parameter's type is a value problem, not a syntax
      // error.
      if (!st.error.empty()) throw DbError(st.error, DbError::Kind::ValueProblem);
      v.value = st.value;
      // Erased so that whatever is left afterwards names no parameter.
      args.erase(a);
    } else if (eq != std::string::npos) {
      std::string d = rest.substr(eq + 1);
      std::vector<Value> none;
      Params dp{none};
      // The default is evaluated with no parameter values. The text NULL leaves the variable's
      // value as Variable sets it.
      if (!iequals(d, "NULL")) v.value = evaluate(ast::Expr{tokenize(d), d}, dp);
    } else {
      throw DbError("Procedure or function '" + proc.name + "' expects parameter '" + line.substr(0, sp) +
                    "', which was not supplied.");
    }
    frame.vars[pname] = v;
  }
  if (!args.empty())
    throw DbError("@" + args.begin()->first.substr(1) + " is not a parameter for procedure " + proc.name + ".");
  run_body(proc.body, std::move(frame), rows);
}

// Runs a text as a batch of its own, in `frame`: a body (read without QUOTED_IDENTIFIER, as it
// was stored) or dynamic SQL (read as the session reads its batches).
void StandinSession::run_in_frame(const std::string& sql, bool quoted_identifier, Frame& frame, int64_t& rows) {
  // depth_ counts the frames pushed here, so a 33rd nested body is refused.
  if (depth_ >= 32)
    throw DbError("Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).");
  std::shared_ptr<const ast::Batch> batch = parsed(sql, quoted_identifier);
  // Cleared in the frame's own context, which column_kinds-style lookups do not share.
  frame.ctx.is_user_function = nullptr;
  frames_.push_back(&frame);
  ++depth_;
  // Pop restores frames_ and depth_ when the batch ends or throws.
  struct Pop {
    StandinSession* s;
    ~Pop() {
      s->frames_.pop_back();
      --s->depth_;
    }
  } pop{this};
  std::vector<Value> none;
  Params p{none};
  // The body's statements get no parameter values of their own.
  run_block(batch->statements, p, nullptr, rows);
}

void StandinSession::run_body(const std::string& body, Frame frame, int64_t& rows) {
  run_in_frame(body, false, frame, rows);
}

// Dynamic SQL runs as a batch of its own: the caller's variables are not known in it.
void StandinSession::run_dynamic(const std::string& sql, int64_t& rows) {
  Frame frame;
  // The caller's variables are not copied, only where its results go.
  frame.reports = frames_.back()->reports;  // EXEC of a text sends its results to the client too
  run_in_frame(sql, quoted_identifier_, frame, rows);
}

Value StandinSession::call_user_function(const std::string& name, const std::vector<Value>& args) {
  auto fn = catalog_.routine(name);
  if (!fn || fn->kind != "FN") throw DbError("Cannot find the user-defined function '" + name + "'.");
  std::vector<std::string> lines = parameter_lines(fn->params);
  // The argument count must match exactly; defaults are not filled in for functions.
  if (args.size() != lines.size())
    throw DbError("An insufficient number of arguments were supplied for the procedure or function dbo." + fn->name + ".");
  // Run like a procedure, keeping the frame to read RETURN's value.
  Frame frame;
  for (size_t k = 0; k < lines.size(); ++k) {
    Variable v;
    // The type is everything after the first space, so a default written after '=' would be read
    // as part of the type.
    v.type = type_from_text(lines[k].substr(lines[k].find(' ') + 1));
    Stored st = store_value(args[k], v.type);
    if (!st.error.empty()) throw DbError(st.error, DbError::Kind::ValueProblem);
    v.value = st.value;
    frame.vars[parameter_name(lines[k])] = v;
  }
  int64_t rows = 0;
  run_in_frame(fn->body, false, frame, rows);
  // RETURN's value is converted to the declared return type, and a failed conversion is a value
  // problem.
  Stored st = store_value(frame.return_value, type_from_text(fn->returns));
  if (!st.error.empty()) throw DbError(st.error, DbError::Kind::ValueProblem);
  return st.value;
}

void StandinSession::system_procedure(const std::string& name, const std::vector<Value>& args) {
  // arg(k) gives the k-th value's text, or an empty string when it is missing or NULL.
  auto arg = [&](size_t k) { return k < args.size() && !is_null(args[k]) ? value_text(args[k]) : std::string(); };
  if (name == "sp_executesql") {
    // sp_executesql @stmt: the statement text runs as a batch of its own.
    if (args.size() > 1) refuse("sp_executesql with parameters");
    if (args.empty() || is_null(args[0]))
      throw DbError("Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'.");
    int64_t rows = 0;
    run_dynamic(value_text(args[0]), rows);
    return;
  }
  if (name == "sp_msforeachtable") {
    std::string command = arg(0);
    // '?' becomes each table's name: "DELETE FROM ?" on table T runs "DELETE FROM [dbo].[T]".
    for (const auto& table : catalog_.tables()) {
      std::string sql;
      for (char c : command) {
        if (c == '?') sql += "[dbo].[" + table + "]";
        else sql += c;
      }
      std::vector<Value> none;
      Params ip{none};
      int64_t rows = 0;
      // Each command runs in the current frame, with no parameter values.
      run_block(parsed(sql, quoted_identifier_)->statements, ip, nullptr, rows);
    }
    return;
  }
  // With no third argument the kind is empty, so the table branch runs.
  if (name == "sp_rename") return rename_object(arg(0), arg(1), upper(arg(2)));
  throw DbError("The SQL Server stand-in cannot emulate " + name + ".");
}

// sp_rename 'table.column', 'new', 'COLUMN' or sp_rename 'table', 'new'.
void StandinSession::rename_object(const std::string& old_name, const std::string& new_name, const std::string& kind) {
  auto strip = [](std::string s) {
    // Brackets are removed only when there are characters between them.
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    return s;
  };
  if (kind == "COLUMN") {
    // Split at the last dot: "dbo.T.c" gives table "dbo.T", then "T", and column "c".
    auto dot = old_name.rfind('.');
    if (dot == std::string::npos) throw DbError("Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong.");
    std::string table = strip(old_name.substr(0, dot));
    auto tdot = table.rfind('.');
    if (tdot != std::string::npos) table = strip(table.substr(tdot + 1));
    std::string col = strip(old_name.substr(dot + 1));
    TableDef def = require_table(table);
    bool found = false;
    for (auto& c : def.columns)
      if (iequals(c.name, col)) {
        // Checked on the new name only after the old column is found; renaming a column to itself
        // is refused.
        if (def.column(new_name)) throw DbError("Column name '" + new_name + "' already exists in the target table.");
        c.name = new_name;
        found = true;
      }
    if (!found) throw DbError("Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong.");
    // Key definitions that name the old column follow the rename.
    for (auto& k : def.keys)
      for (auto& kc : k.columns)
        if (iequals(kc, col)) kc = new_name;
    // The table is rebuilt with the new column taking its data from the old quoted name.
    atomically([&] { rebuild_table(def, {{lower(new_name), sql_name(col)}}); });
  } else {
    std::string n = strip(old_name);
    auto dot = n.rfind('.');
    if (dot != std::string::npos) n = strip(n.substr(dot + 1));
    auto def = catalog_.table(n);
    if (!def) throw DbError("Either the parameter @objname is ambiguous or the claimed @objtype () is wrong.");
    if (!catalog_.object_kind(new_name).empty())
      throw DbError("There is already an object named '" + new_name + "' in the database.");
    atomically([&] {
      exec_sql(db_, "ALTER TABLE " + sql_name(def->name) + " RENAME TO " + sql_name(new_name));
      // Every catalog table that records the table's name is updated to the new one.
      for (const char* sql : {"UPDATE bm_tables SET name = ?1 WHERE name = ?2",
                              "UPDATE bm_columns SET tbl = ?1 WHERE tbl = ?2",
                              "UPDATE bm_keys SET tbl = ?1 WHERE tbl = ?2",
                              "UPDATE bm_checks SET tbl = ?1 WHERE tbl = ?2",
                              "UPDATE bm_identity SET tbl = ?1 WHERE tbl = ?2",
                              "UPDATE bm_routines SET tbl = ?1 WHERE tbl = ?2"}) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, new_name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, def->name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
      }
      auto renamed = catalog_.table(new_name);
      // The helpers are rebuilt under the new name.
      catalog_.rebuild_helpers(*renamed);
    });
  }
  // The warning is issued after any successful rename.
  warning("Caution: Changing any part of an object name could break scripts and stored procedures.");
}

}  // namespace bm::data::standin
