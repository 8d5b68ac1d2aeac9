/*
 * Translates one T-SQL SELECT, INSERT, UPDATE or DELETE, given as a token range, into SQLite SQL
 * text by recursive descent. statement() dispatches on the first word, and expressions go down
 * or_expr, and_expr, not_expr, predicate, additive, multiplicative, unary and primary, each
 * returning SQL text. Beside the text, exact_, money_ and loose_text_ describe the expression just
 * read, and each primary overwrites them, so they must be read right after the call that set them.
 * TranslateContext supplies column and variable kinds and pseudo tables, and gets back the marker
 * count and whether variables are assigned; shape_ records joins, unions and unnamed items of the
 * outer query.
 */
#include "standin/tsql_translate.h"

#include "standin/tsql_types.h"
#include "data/error.h"

namespace bm::data::standin {

namespace {

// T-SQL built-in functions and what the translation calls instead.
const std::map<std::string, std::string>& builtin_functions() {
  // A name here is used only when unqualified; COUNT_BIG maps to count, ISNULL to ifnull and POWER
  // to pow.
  static const std::map<std::string, std::string> map = {
      {"len", "bm_len"},           {"left", "bm_left"},         {"right", "bm_right"},
      {"substring", "bm_substring"}, {"floor", "bm_floor"},     {"ceiling", "bm_ceiling"},
      {"round", "bm_round"},       {"getdate", "bm_getdate"},   {"charindex", "bm_charindex"},
      {"datalength", "bm_datalength"}, {"year", "bm_year"},     {"month", "bm_month"},
      {"day", "bm_day"},           {"isnumeric", "bm_isnumeric"}, {"object_id", "bm_object_id"},
      {"ident_current", "bm_ident_current"},
      {"isnull", "ifnull"},        {"coalesce", "coalesce"},    {"nullif", "nullif"},
      {"ltrim", "ltrim"},          {"rtrim", "rtrim"},          {"upper", "upper"},
      {"lower", "lower"},          {"replace", "replace"},      {"abs", "abs"},
      {"count", "count"},          {"sum", "sum"},              {"min", "min"},
      {"max", "max"},              {"avg", "avg"},              {"sign", "sign"},
      {"power", "pow"},            {"sqrt", "sqrt"},            {"count_big", "count"},
      {"char", "bm_char"},         {"nchar", "bm_nchar"},       {"ascii", "bm_ascii"},
      {"quotename", "bm_quotename"},
  };
  return map;
}

// Words that end an expression or a table reference (never an alias).
bool is_clause_word(const Token& t) {
  // Used to stop aliases: after an expression or a table name, a word in this list is never read
  // as an alias, so in FROM t WHERE the WHERE is not an alias of t.
  static const char* words[] = {"FROM",  "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT",
                                "INTERSECT", "INTO", "ON", "JOIN", "INNER", "LEFT", "RIGHT",
                                "FULL", "CROSS", "OUTER", "AS", "AND", "OR", "THEN", "WHEN",
                                "ELSE", "END", "SET", "VALUES", "SELECT", "WITH", "OPTION",
                                "FOR", "ASC", "DESC", "IS", "NOT", "IN", "LIKE", "BETWEEN"};
  if (t.kind != Token::Kind::Word) return false;
  for (auto* w : words)
    if (t.is_word(w)) return true;
  return false;
}

// The catalog views of the sys schema that the stand-in keeps (catalog.cpp), by their SQLite name.
std::string catalog_view(const std::string& name) {
  // Only sys.columns and sys.default_constraints are known; any other sys name fails with a
  // DbError at translation time.
  static const char* views[] = {"columns", "default_constraints"};
  for (auto* v : views)
    if (iequals(name, v)) return std::string("sys.") + v;
  throw DbError("The SQL Server stand-in cannot emulate the catalog view sys." + name + ".");
}

}  // namespace

// One static Token whose default kind is End, shared by all translators.
const Token& Translator::end_token() {
  static const Token end;  // kind End
  return end;
}

Translator::Translator(const Tokens& t, size_t begin, size_t end, TranslateContext& ctx)
    : t_(t), i_(begin), end_(end), ctx_(ctx) {}

void Translator::syntax() const { throw DbError(syntax_error_near(cur())); }

void Translator::expect_op(const char* op) {
  if (!cur().is_op(op)) syntax();
  ++i_;
}

void Translator::expect_word(const char* w) {
  if (!cur().is_word(w)) syntax();
  ++i_;
}

// Fails unless the expression uses up the whole token range.
std::string Translator::whole_expression() {
  std::string e = expression();
  if (!at_end()) syntax();
  return e;
}

std::string Translator::expression() { return or_expr(); }

std::string Translator::or_expr() {
  std::string l = and_expr();
  while (cur().is_word("OR")) {
    ++i_;
    l = l + " OR " + and_expr();
  }
  return l;
}

std::string Translator::and_expr() {
  std::string l = not_expr();
  while (cur().is_word("AND")) {
    ++i_;
    l = l + " AND " + not_expr();
  }
  return l;
}

std::string Translator::not_expr() {
  if (cur().is_word("NOT")) {
    ++i_;
    return "NOT " + not_expr();
  }
  return predicate();
}

// Reads one operand, then at most one comparison, IS [NOT] NULL, [NOT] LIKE, IN or BETWEEN. NOT is
// taken here only when LIKE, IN or BETWEEN follows it.
std::string Translator::predicate() {
  if (cur().is_word("EXISTS")) {
    ++i_;
    expect_op("(");
    std::string s = select(nullptr, nullptr);
    expect_op(")");
    return "EXISTS (" + s + ")";
  }
  std::string l = additive();
  const Token& op = cur();
  if (op.kind == Token::Kind::Op) {
    static const std::map<std::string, std::string> cmp = {
        {"=", "="}, {"<>", "<>"}, {"!=", "<>"}, {"<", "<"}, {">", ">"},
        {"<=", "<="}, {">=", ">="}, {"!<", ">="}, {"!>", "<="}};
    auto it = cmp.find(op.text);
    if (it != cmp.end()) {
      // The left operand's flags are saved before the right operand overwrites them.
      bool l_exact = exact_, l_text = loose_text_;
      ++i_;
      if (cur().is_word("ANY") || cur().is_word("SOME") || cur().is_word("ALL"))
        throw DbError("The SQL Server stand-in cannot emulate comparisons with ANY/ALL subqueries.");
      std::string r = additive();
      // A text literal or variable compares as the database's collation does (case and trailing
      // blanks ignored), also where no column lends its collation; never beside an exact number.
      if ((l_text || loose_text_) && !l_exact && !exact_) r += " COLLATE BM_CI";
      // E.g. name = 'abc' becomes "name" = 'abc' COLLATE BM_CI, while price = '1.0', with price a
      // decimal column, gets no collation.
      return l + " " + it->second + " " + r;
    }
  }
  bool negated = false;
  if (cur().is_word("IS")) {
    ++i_;
    if (cur().is_word("NOT")) { ++i_; negated = true; }
    expect_word("NULL");
    return l + (negated ? " IS NOT NULL" : " IS NULL");
  }
  if (cur().is_word("NOT") && (peek().is_word("LIKE") || peek().is_word("IN") || peek().is_word("BETWEEN"))) {
    negated = true;
    ++i_;
  }
  std::string n = negated ? " NOT" : "";
  if (cur().is_word("LIKE")) {
    ++i_;
    std::string r = l + n + " LIKE " + additive();
    if (cur().is_word("ESCAPE")) {
      ++i_;
      r += " ESCAPE " + additive();
    }
    return r;
  }
  if (cur().is_word("IN")) {
    ++i_;
    expect_op("(");
    std::string inner;
    if (cur().is_word("SELECT")) inner = select(nullptr, nullptr);
    else {
      inner = expression();
      while (cur().is_op(",")) {
        ++i_;
        inner += ", " + expression();
      }
    }
    expect_op(")");
    return l + n + " IN (" + inner + ")";
  }
  if (cur().is_word("BETWEEN")) {
    ++i_;
    std::string lo = additive();
    expect_word("AND");
    return l + n + " BETWEEN " + lo + " AND " + additive();
  }
  if (negated) syntax();
  return l;
}

// An operator of arithmetic. Where an operand is an exact number of a decimal column, '+', '-'
// and '*' are done on exact numbers (a text column beside it is read as a number, as SQL Server
// converts it), and '/' reads the exact operand as a number.
std::string Translator::arithmetic(const char* op, const std::string& l, bool l_exact, const std::string& r,
                                   bool r_exact) {
  // E.g. with price exact, price + 1 becomes bm_addn("price", 1) and price / 2 becomes
  // bm_div(bm_num("price"), 2). With neither operand exact, a - b stays ("a" - "b"), while a + b
  // still goes to bm_add.
  std::string o = op;
  bool exact = l_exact || r_exact;
  if (o == "+") return (exact ? "bm_addn(" : "bm_add(") + l + ", " + r + ")";
  if (exact && o == "-") return "bm_sub(" + l + ", " + r + ")";
  if (exact && o == "*") return "bm_mul(" + l + ", " + r + ")";
  if (o == "/")
    return "bm_div(" + (l_exact ? "bm_num(" + l + ")" : l) + ", " + (r_exact ? "bm_num(" + r + ")" : r) + ")";
  return "(" + l + " " + o + " " + r + ")";
}

// l_exact carries forward: once any term is exact, the running sum counts as exact for the next
// operator, and the bitwise &, | and ^ clear it. exact_ is set to the combined flag before
// returning, so the caller sees the kind of the whole sum.
std::string Translator::additive() {
  std::string l = multiplicative();
  bool l_exact = exact_;
  for (;;) {
    if (cur().is_op("+") || cur().is_op("-")) {
      const char* op = cur().is_op("+") ? "+" : "-";
      ++i_;
      std::string r = multiplicative();
      l = arithmetic(op, l, l_exact, r, exact_);
      l_exact = l_exact || exact_;
    } else if (cur().is_op("&") || cur().is_op("|") || cur().is_op("^")) {
      std::string op = cur().text;
      ++i_;
      l = "(" + l + " " + op + " " + multiplicative() + ")";
      l_exact = false;
    } else {
      exact_ = l_exact;
      return l;
    }
  }
}

// A product stays exact only through '*'; after '/' or '%' it is not exact, e.g. price * 2 is
// exact but price / 2 is not.
std::string Translator::multiplicative() {
  std::string l = unary();
  bool l_exact = exact_;
  for (;;) {
    if (cur().is_op("*") || cur().is_op("/") || cur().is_op("%")) {
      const char* op = cur().is_op("*") ? "*" : cur().is_op("/") ? "/" : "%";
      ++i_;
      std::string r = unary();
      l = arithmetic(op, l, l_exact, r, exact_);
      l_exact = (l_exact || exact_) && op[0] != '/' && op[0] != '%';
    } else {
      exact_ = l_exact;
      return l;
    }
  }
}

// A negated exact operand keeps its digits: a quoted long number '123...' becomes '-123...', and
// any other exact operand, including quoted text already starting with '-', becomes bm_sub(0, x).
std::string Translator::unary() {
  if (cur().is_op("-")) {
    ++i_;
    std::string operand = unary();
    if (!exact_) return "(- " + operand + ")";
    if (operand.size() > 1 && operand[0] == '\'' && operand[1] != '-') return "'-" + operand.substr(1);
    return "bm_sub(0, " + operand + ")";  // exact numbers keep their digits
  }
  if (cur().is_op("+")) {
    ++i_;
    return unary();
  }
  if (cur().is_op("~")) {
    ++i_;
    return "(~ " + unary() + ")";
  }
  return primary();
}

// parse_type consumes the type's tokens, and the type's text is returned as a quoted literal for
// bm_cast.
std::string Translator::type_words() {
  size_t b = i_;
  SqlType type = parse_type(t_, i_);
  (void)b;
  return sql_quote(type.text());
}

// CAST/CONVERT of a value to a type; money to text has two decimals (or as the style says).
std::string Translator::text_cast(const std::string& e, bool money, const std::string& type,
                                  const std::string& style) {
  // type arrives quoted, so its quotes are cut before type_from_text. A money value cast to a text
  // type goes through bm_money_text first, and the style is then passed to that function instead
  // of to bm_cast.
  SqlType target = type_from_text(type.substr(1, type.size() - 2));
  if (money && target.family() == SqlType::Family::Text)
    return "bm_cast(bm_money_text(" + e + (style.empty() ? "" : style) + "), " + type + ")";
  return "bm_cast(" + e + ", " + type + style + ")";
}

// Clears the three flags first so that each operand starts unmarked; only exact literals, decimal
// columns and some function calls set exact_ again.
std::string Translator::primary() {
  exact_ = false;
  money_ = false;
  loose_text_ = false;
  const Token& t = cur();
  switch (t.kind) {
    case Token::Kind::Number: {
      ++i_;
      // A number with a point is exact in T-SQL; SQLite reads one of more than 15 digits as
      // a double, so such a number is handed over as its digits.
      if (t.text.find_first_of("eE") != std::string::npos || t.text.find('.') == std::string::npos) return t.text;
      exact_ = true;
      // E.g. 12 and 1e5 are returned as written and are not exact, while 1.50 is exact.
      // 0.1234567890123456 has 16 significant digits, since leading zeros and the point are not
      // counted, so it is passed as the text '0.1234567890123456'.
      size_t digits = 0;
      bool leading = true;
      for (char c : t.text) {
        if (c == '.' || (leading && c == '0')) continue;
        leading = false;
        ++digits;
      }
      return digits > 15 ? sql_quote(t.text) : t.text;
    }
    case Token::Kind::String: ++i_; loose_text_ = true; return sql_quote(t.text);
    case Token::Kind::Param: ++i_; ++ctx_.params; return "?";
    case Token::Kind::Variable: {
      ++i_;
      // Variable names are lower-cased, so the same variable is named the same whatever its case
      // in the text.
      std::string name = lower(t.text);
      std::string value = "bm_getvar(" + sql_quote(name) + ")";
      // A number type gives the value numeric affinity, so that a text column compared with it
      // is read as a number, as SQL Server converts it ('000101' = 101).
      if (ctx_.is_numeric_variable && ctx_.is_numeric_variable(name)) return "CAST(" + value + " AS NUMERIC)";
      loose_text_ = true;
      return value;
    }
    case Token::Kind::Op:
      if (t.is_op("(")) {
        ++i_;
        std::string inner;
        if (cur().is_word("SELECT")) {
          // scalar_ tells select_core that this subquery stands as a value, so its single item
          // gets the more-than-one-row check.
          scalar_ = true;
          inner = select(nullptr, nullptr);
        } else {
          inner = expression();
        }
        expect_op(")");
        return "(" + inner + ")";
      }
      syntax();
    case Token::Kind::Word:
      if (t.is_word("NULL")) { ++i_; return "NULL"; }
      if (t.is_word("CASE")) {
        ++i_;
        std::string out = "CASE";
        // A CASE with an operand reads that operand before the first WHEN; both the simple and the
        // searched form pass through unchanged.
        if (!cur().is_word("WHEN")) out += " " + expression();
        while (cur().is_word("WHEN")) {
          ++i_;
          out += " WHEN " + expression();
          expect_word("THEN");
          out += " THEN " + expression();
        }
        if (cur().is_word("ELSE")) {
          ++i_;
          out += " ELSE " + expression();
        }
        expect_word("END");
        return out + " END";
      }
      if (t.is_word("CAST") && peek().is_op("(")) {
        i_ += 2;
        std::string e = expression();
        // The operand's flags are read right after it, and an exact operand is wrapped in bm_num.
        // The cast's result is never exact.
        bool money = money_ && exact_;
        if (exact_) e = "bm_num(" + e + ")";
        expect_word("AS");
        std::string type = type_words();
        expect_op(")");
        exact_ = money_ = false;
        return text_cast(e, money, type, "");
      }
      if (t.is_word("CONVERT") && peek().is_op("(")) {
        i_ += 2;
        std::string type = type_words();
        expect_op(",");
        std::string e = expression();
        bool money = money_ && exact_;
        if (exact_) e = "bm_num(" + e + ")";
        // CONVERT puts the type first; an optional third argument is the style, passed on as one
        // more argument.
        std::string style;
        if (cur().is_op(",")) {
          ++i_;
          style = ", " + expression();
        }
        expect_op(")");
        exact_ = money_ = false;
        return text_cast(e, money, type, style);
      }
      if (t.is_word("CURRENT_TIMESTAMP")) { ++i_; return "bm_getdate()"; }
      // LEFT and RIGHT are clause words, yet followed by '(' they are the string functions.
      if ((t.is_word("LEFT") || t.is_word("RIGHT")) && peek().is_op("(")) return name_ref();
      // Any other clause word, or SELECT, cannot start an operand here.
      if (is_clause_word(t) || t.is_word("SELECT")) syntax();
      return name_ref();
    case Token::Kind::Name: return name_ref();
    default: syntax();
  }
}

// Reads a dotted name, a t.* star or, when '(' follows, a function call; the decimal and money
// checks use only the last part, lower-cased. Leading parts are dropped until at most two remain,
// and a leading dbo is also dropped before a star. So dbo.t.c becomes "t"."c", dbo.t.* becomes
// "t".*, and x.y.* stays "x"."y".*.
std::string Translator::name_ref() {
  std::vector<std::string> parts;
  parts.push_back(cur().text);
  ++i_;
  bool star = false;
  while (cur().is_op(".")) {
    ++i_;
    if (cur().is_op("*")) {
      ++i_;
      star = true;
      break;
    }
    if (!cur().is_name()) syntax();
    parts.push_back(cur().text);
    ++i_;
  }
  if (!star && cur().is_op("(")) return function_call(parts);
  exact_ = !star && ctx_.is_decimal_column && ctx_.is_decimal_column(lower(parts.back()));
  money_ = exact_ && ctx_.is_money_column && ctx_.is_money_column(lower(parts.back()));
  // dbo.table.column: the schema part goes
  while (parts.size() > 2 || (star && parts.size() > 1)) {
    if (iequals(parts[0], "dbo") || parts.size() > 2) parts.erase(parts.begin());
    else break;
  }
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += ".";
    out += sql_name(parts[k]);
  }
  return star ? out + ".*" : out;
}

// In a trigger, an unqualified UPDATE(col) becomes the constant 1 or 0 from the context's updated
// columns, e.g. UPDATE(Price) is 1 when the statement set price. Built-ins win over user functions
// for unqualified names; a user function needs its schema and is written under its lower-cased
// name alone, so dbo.F(x) becomes "f"(x).
std::string Translator::function_call(const std::vector<std::string>& parts) {
  std::string name = lower(parts.back());
  bool qualified = parts.size() > 1;
  expect_op("(");
  if (name == "update" && ctx_.in_trigger && !qualified) {
    if (!cur().is_name()) syntax();
    std::string col = lower(cur().text);
    ++i_;
    expect_op(")");
    return ctx_.updated_columns.count(col) ? "1" : "0";
  }
  std::string target;
  auto it = builtin_functions().find(name);
  if (!qualified && it != builtin_functions().end()) {
    target = it->second;
  } else if (ctx_.is_user_function && ctx_.is_user_function(name)) {
    if (!qualified)  // SQL Server calls scalar user functions only with their schema
      throw DbError("'" + parts.back() + "' is not a recognized built-in function name.");
    target = sql_name(name);
  } else if (qualified) {
    throw DbError("Cannot find either column \"" + parts.front() +
                  "\" or the user-defined function or aggregate \"" + parts.front() + "." +
                  parts.back() + "\", or the name is ambiguous.");
  } else {
    throw DbError("'" + parts.back() + "' is not a recognized built-in function name.");
  }
  std::string args;
  bool first_exact = false, first_money = false;
  // COUNT(*) and COUNT_BIG(*) pass the star through; DISTINCT is kept and ALL is dropped.
  if (cur().is_op("*") && (name == "count" || name == "count_big")) {
    ++i_;
    args = "*";
  } else if (!cur().is_op(")")) {
    if (cur().is_word("DISTINCT")) {
      ++i_;
      args = "DISTINCT ";
    } else if (cur().is_word("ALL")) {
      ++i_;
    }
    args += expression();
    // Only the first argument's flags decide exactness, e.g. ISNULL(price, 0) with price exact
    // becomes bm_num(ifnull("price", 0)) and stays exact; any other call result is not exact.
    first_exact = exact_;
    first_money = money_;
    while (cur().is_op(",")) {
      ++i_;
      args += ", " + expression();
    }
  }
  expect_op(")");
  exact_ = money_ = false;
  if (first_exact && !qualified) {
    // An exact number keeps its digits through a sum, and reaches the program as a number.
    if (name == "sum") return exact_ = true, money_ = first_money, "bm_sum(" + args + ")";
    if (name == "isnull" || name == "coalesce" || name == "min" || name == "max" || name == "nullif" ||
        name == "abs")
      return exact_ = true, money_ = first_money, "bm_num(" + target + "(" + args + "))";
  }
  return target + "(" + args + ")";
}

std::string Translator::object_name() { return qualified_name().back(); }

// Collects the dotted parts; the empty part in db..table is skipped, so it yields db and table.
std::vector<std::string> Translator::qualified_name() {
  if (!cur().is_name()) syntax();
  std::vector<std::string> parts{cur().text};
  ++i_;
  while (cur().is_op(".")) {
    ++i_;
    if (cur().is_op(".")) continue;  // db..table
    if (!cur().is_name()) syntax();
    parts.push_back(cur().text);
    ++i_;
  }
  return parts;
}

bool Translator::at_clause_end() const {
  return at_end() || cur().is_op(")") || cur().is_op(";") || is_clause_word(cur());
}

// The Depth guard raises select_depth_ for this query and lowers it on every way out, exceptions
// included, so depth 1 means the outermost query. The first core's TOP becomes a LIMIT after ORDER
// BY, e.g. SELECT TOP 5 a FROM t ORDER BY a gives SELECT "a" FROM "t" ORDER BY "a" LIMIT 5.
std::string Translator::select(std::string* into, bool* has_top) {
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{++select_depth_};
  std::string limit;
  std::string out = select_core(into, has_top, &limit);
  while (cur().is_word("UNION") || cur().is_word("EXCEPT") || cur().is_word("INTERSECT")) {
    if (select_depth_ == 1) shape_.unions = true;
    out += " " + upper(cur().text);
    ++i_;
    if (cur().is_word("ALL")) {
      out += " ALL";
      ++i_;
    }
    std::string ignored;
    out += " " + select_core(nullptr, nullptr, &ignored);
  }
  if (cur().is_word("ORDER")) {
    ++i_;
    expect_word("BY");
    out += " ORDER BY ";
    for (bool first = true;; first = false) {
      if (!first) out += ", ";
      out += expression();
      if (cur().is_word("ASC") || cur().is_word("DESC")) {
        out += " " + upper(cur().text);
        ++i_;
      }
      if (!cur().is_op(",")) break;
      ++i_;
    }
  }
  if (!limit.empty()) out += " LIMIT " + limit;
  return out;
}

// Reads SELECT [DISTINCT] [TOP n] items [INTO name] [FROM] [WHERE] [GROUP BY] [HAVING]. INTO is
// accepted only where the caller passed into, and the name keeps only its last part.
std::string Translator::select_core(std::string* into, bool* has_top, std::string* limit) {
  expect_word("SELECT");
  std::string out = "SELECT ";
  if (cur().is_word("DISTINCT")) {
    ++i_;
    out += "DISTINCT ";
  } else if (cur().is_word("ALL")) {
    ++i_;
  }
  if (cur().is_word("TOP")) {
    ++i_;
    bool paren = cur().is_op("(");
    std::string n;
    if (paren) {
      ++i_;
      n = expression();
      expect_op(")");
    } else {
      // Without parentheses TOP takes only a number, a variable or a marker.
      if (cur().kind != Token::Kind::Number && cur().kind != Token::Kind::Variable &&
          cur().kind != Token::Kind::Param)
        syntax();
      n = primary();
    }
    if (cur().is_word("PERCENT") || cur().is_word("WITH"))
      throw DbError("The SQL Server stand-in cannot emulate TOP ... PERCENT or WITH TIES.");
    *limit = n;
    if (has_top) *has_top = true;
  }
  // The single-row check applies only to a subquery marked by scalar_ that has no DISTINCT and no
  // TOP, which holds while out is still "SELECT " and the limit is empty. scalar_ is cleared at
  // once, so nested subqueries do not inherit it.
  bool scalar = scalar_ && out == "SELECT " && limit->empty();
  scalar_ = false;
  // Items of the outermost query's first SELECT are counted for their names.
  bool outer = select_depth_ == 1 && first_core_;
  // Once the outermost query's first core is read, first_core_ is cleared, so items of later UNION
  // branches are not counted.
  first_core_ = first_core_ && select_depth_ != 1;
  size_t item = 1;
  // An item with no alias that is more than names, dots and stars has its 1-based position
  // recorded, e.g. 2 for b + 1 in SELECT a, b + 1 FROM t.
  auto note_name = [&](size_t start, const std::string& alias) {
    if (!outer || !alias.empty()) return;
    bool plain = true;  // "*", "t.*", "col", "t.col": named by the column
    for (size_t k = start; k < i_ && plain; ++k)
      plain = t_[k].is_name() || t_[k].is_op(".") || t_[k].is_op("*");
    if (!plain)
      shape_.unnamed.push_back(item);
  };
  std::string expr, alias;
  size_t item_start = i_;
  std::string first = select_item(&expr, &alias);
  note_name(item_start, alias);
  // Wrapped only when the subquery has one item and it is an expression; expr stays empty for '*'
  // and for an assignment.
  if (scalar && !cur().is_op(",") && !expr.empty()) {
    // A subquery used as a value must give at most one row, as SQL Server checks.
    out += "CASE WHEN count(*) OVER () > 1 THEN bm_raise(" +
           sql_quote("Subquery returned more than 1 value. This is not permitted when the subquery follows "
                     "=, !=, <, <= , >, >= or when the subquery is used as an expression.") +
           ") ELSE " + expr + " END" + (alias.empty() ? "" : " AS " + sql_name(alias));
  } else {
    out += first;
  }
  while (cur().is_op(",")) {
    ++i_;
    ++item;
    std::string a;
    item_start = i_;
    out += ", " + select_item(nullptr, &a);
    note_name(item_start, a);
  }
  if (cur().is_word("INTO")) {
    if (!into) syntax();
    ++i_;
    *into = object_name();
  }
  if (cur().is_word("FROM")) {
    ++i_;
    out += " FROM " + from_clause();
  }
  if (cur().is_word("WHERE")) {
    ++i_;
    out += " WHERE " + expression();
  }
  if (cur().is_word("GROUP")) {
    ++i_;
    expect_word("BY");
    out += " GROUP BY " + expression();
    while (cur().is_op(",")) {
      ++i_;
      out += ", " + expression();
    }
  }
  if (cur().is_word("HAVING")) {
    ++i_;
    out += " HAVING " + expression();
  }
  return out;
}

// Reads one of four forms: *, @var = expr, alias = expr, or expr [AS] alias, where the alias may
// also be a string. @var = expr becomes bm_setvar and marks the context as assigning. A name
// followed by '=' is an alias only when it is not a clause word.
std::string Translator::select_item(std::string* expr_out, std::string* alias_out) {
  if (cur().is_op("*")) {
    ++i_;
    return "*";
  }
  // @variable = expression: an assigning SELECT
  if (cur().kind == Token::Kind::Variable && peek().is_op("=")) {
    std::string var = lower(cur().text);
    i_ += 2;
    ctx_.assigns = true;
    return "bm_setvar(" + sql_quote(var) + ", " + expression() + ")";
  }
  // alias = expression
  std::string alias, e;
  if (cur().is_name() && peek().is_op("=") && !is_clause_word(cur())) {
    alias = cur().text;
    i_ += 2;
    e = expression();
  } else {
    e = expression();
    if (cur().is_word("AS")) {
      ++i_;
      if (!cur().is_name() && cur().kind != Token::Kind::String) syntax();
      alias = cur().text;
      ++i_;
    } else if ((cur().is_name() && !is_clause_word(cur())) || cur().kind == Token::Kind::String) {
      alias = cur().text;
      ++i_;
    }
  }
  if (expr_out) *expr_out = e;
  if (alias_out) *alias_out = alias;
  return alias.empty() ? e : e + " AS " + sql_name(alias);
}

// Reads a derived table, a parenthesised join or a name. sys names map to catalog views, and a
// pseudo table listed in the context is replaced by the context's SQL; with no alias after it, it
// gets its lower-cased name as alias, so references through that name still resolve. WITH (...)
// hints, before or after the alias, are skipped by jumping past the matching parenthesis.
std::string Translator::table_ref(std::string* table, std::string* alias) {
  std::string out;
  if (cur().is_op("(")) {
    ++i_;
    if (cur().is_word("SELECT")) {
      out = "(" + select(nullptr, nullptr) + ")";
    } else {
      out = "(" + from_clause() + ")";
    }
    expect_op(")");
  } else {
    std::vector<std::string> parts = qualified_name();
    std::string name = parts.back();
    if (table) *table = name;
    auto pseudo = ctx_.pseudo_tables.find(lower(name));
    if (parts.size() >= 2 && iequals(parts[parts.size() - 2], "sys")) {
      out = sql_name(catalog_view(name));
    } else if (pseudo != ctx_.pseudo_tables.end()) {
      out = pseudo->second;
      bool aliased = cur().is_word("AS") || (cur().is_name() && !is_clause_word(cur()));
      if (!aliased) out += " AS " + sql_name(lower(name));
    } else {
      out = sql_name(name);
    }
    if (cur().is_word("WITH") && peek().is_op("(")) {  // table hints: NOLOCK, ...
      ++i_;
      i_ = matching_paren(t_, i_, end_) + 1;
    }
  }
  if (cur().is_word("AS")) {
    ++i_;
    if (!cur().is_name()) syntax();
    out += " AS " + sql_name(cur().text);
    if (alias) *alias = cur().text;
    ++i_;
  } else if (cur().is_name() && !is_clause_word(cur())) {
    out += " AS " + sql_name(cur().text);
    if (alias) *alias = cur().text;
    ++i_;
  }
  if (cur().is_word("WITH") && peek().is_op("(")) {
    ++i_;
    i_ = matching_paren(t_, i_, end_) + 1;
  }
  return out;
}

// JOIN alone means INNER JOIN, and LEFT, RIGHT or FULL [OUTER] JOIN become ... OUTER JOIN; ON is
// optional. shape_.joins is set only at depth 1, when a comma or a join word follows a table.
std::string Translator::from_clause() {
  // Only the outer query's own FROM counts for its shape, not one of a subquery.
  bool outer = select_depth_ == 1;
  std::string out = table_ref();
  for (;;) {
    if (outer && (cur().is_op(",") || cur().is_word("JOIN") || cur().is_word("INNER") || cur().is_word("LEFT") ||
                  cur().is_word("RIGHT") || cur().is_word("FULL") || cur().is_word("CROSS")))
      shape_.joins = true;
    if (cur().is_op(",")) {
      ++i_;
      out += ", " + table_ref();
      continue;
    }
    std::string join;
    if (cur().is_word("JOIN")) {
      join = "INNER JOIN";
      ++i_;
    } else if (cur().is_word("INNER") && peek().is_word("JOIN")) {
      join = "INNER JOIN";
      i_ += 2;
    } else if ((cur().is_word("LEFT") || cur().is_word("RIGHT") || cur().is_word("FULL")) &&
               (peek().is_word("JOIN") || (peek().is_word("OUTER") && peek(2).is_word("JOIN")))) {
      join = upper(cur().text) + " OUTER JOIN";
      i_ += peek().is_word("OUTER") ? 3 : 2;
    } else if (cur().is_word("CROSS") && peek().is_word("JOIN")) {
      join = "CROSS JOIN";
      i_ += 2;
    } else {
      return out;
    }
    out += " " + join + " " + table_ref();
    if (cur().is_word("ON")) {
      ++i_;
      out += " ON " + expression();
    }
  }
}

// Has the same grammar as from_clause but keeps each table's SQL, name, alias, join word and ON
// condition apart for the UPDATE and DELETE rewrites; the first item has an empty join.
std::vector<Translator::FromItem> Translator::from_items() {
  std::vector<FromItem> items(1);
  items[0].sql = table_ref(&items[0].table, &items[0].alias);
  for (;;) {
    FromItem item;
    if (cur().is_op(",")) {
      item.join = ",";
      ++i_;
    } else if (cur().is_word("JOIN")) {
      item.join = "INNER JOIN";
      ++i_;
    } else if (cur().is_word("INNER") && peek().is_word("JOIN")) {
      item.join = "INNER JOIN";
      i_ += 2;
    } else if ((cur().is_word("LEFT") || cur().is_word("RIGHT") || cur().is_word("FULL")) &&
               (peek().is_word("JOIN") || (peek().is_word("OUTER") && peek(2).is_word("JOIN")))) {
      item.join = upper(cur().text) + " OUTER JOIN";
      i_ += peek().is_word("OUTER") ? 3 : 2;
    } else if (cur().is_word("CROSS") && peek().is_word("JOIN")) {
      item.join = "CROSS JOIN";
      i_ += 2;
    } else {
      return items;
    }
    item.sql = table_ref(&item.table, &item.alias);
    if (cur().is_word("ON")) {
      ++i_;
      item.on = expression();
    }
    items.push_back(std::move(item));
  }
}

// T-SQL names the changed table either by a name the FROM list also reads (its alias or its
// table name) or by a table of its own beside the list. In SQLite the changed table is never part
// of the FROM list: where the list holds it, it leaves the list (joined by inner joins only,
// whose conditions go to the WHERE clause) and the statement changes that table under its alias.
std::string Translator::changed_rows_from(const std::string& target, std::string& table, std::string& alias,
                                          std::string& where) {
  // E.g. UPDATE x SET ... FROM t x JOIN u ON x.id = u.id WHERE u.k = 1 returns "u", sets table to
  // t, alias to x, and where to ("x"."id" = "u"."id") AND ("u"."k" = 1). When no item matches the
  // target, the list is returned whole and table stays empty.
  std::vector<FromItem> items = from_items();
  size_t found = items.size();
  for (size_t k = 0; k < items.size(); ++k)
    if (iequals(items[k].alias, target) || (items[k].alias.empty() && iequals(items[k].table, target))) {
      if (found != items.size()) throw DbError("The table '" + target + "' is ambiguous.");
      found = k;
    }
  std::string from;
  if (found == items.size()) {
    for (auto& it : items)
      from += (it.join.empty() ? "" : it.join == "," ? ", " : " " + it.join + " ") + it.sql +
              (it.on.empty() ? "" : " ON " + it.on);
    return from;
  }
  if (items[found].table.empty())
    throw DbError("The SQL Server stand-in cannot emulate UPDATE or DELETE of a derived table.");
  table = items[found].table;
  alias = items[found].alias;
  std::vector<std::string> conditions;
  bool first = true;
  for (size_t k = 0; k < items.size(); ++k) {
    const FromItem& it = items[k];
    if (!it.join.empty() && it.join != "," && it.join != "INNER JOIN" && it.join != "CROSS JOIN")
      throw DbError("The SQL Server stand-in cannot emulate UPDATE or DELETE ... FROM with an outer join of the "
                    "changed table.");
    if (!it.on.empty()) conditions.push_back("(" + it.on + ")");
    if (k == found) continue;
    from += (first ? "" : ", ") + it.sql;
    first = false;
  }
  if (!where.empty()) conditions.push_back("(" + where + ")");
  where.clear();
  for (auto& c : conditions) where += (where.empty() ? "" : " AND ") + c;
  return from;
}

// Only SELECT, INSERT, UPDATE and DELETE are translated; tokens left after trailing semicolons are
// a syntax error.
Translated Translator::statement() {
  Translated r;
  if (cur().is_word("SELECT")) {
    r.kind = Translated::Kind::Select;
    r.sql = select(&r.into, &r.has_top);
    r.joins = shape_.joins;
    r.unions = shape_.unions;
  } else if (cur().is_word("INSERT")) {
    r = insert();
  } else if (cur().is_word("UPDATE")) {
    r = update();
  } else if (cur().is_word("DELETE")) {
    r = remove();
  } else {
    syntax();
  }
  while (!at_end() && cur().is_op(";")) ++i_;
  if (!at_end()) syntax();
  return r;
}

// INTO is optional, and the column list and body are kept apart in Translated with no sql set
// here, e.g. INSERT t (a) VALUES (?) gives the columns {a} and the body VALUES (?).
Translated Translator::insert() {
  Translated r;
  r.kind = Translated::Kind::Insert;
  expect_word("INSERT");
  if (cur().is_word("INTO")) ++i_;
  r.table = object_name();
  if (ctx_.pseudo_tables.count(lower(r.table)))
    throw DbError("The logical tables INSERTED and DELETED cannot be updated.");
  if (cur().is_op("(")) {
    ++i_;
    for (;;) {
      if (!cur().is_name()) syntax();
      r.columns.push_back(cur().text);
      ++i_;
      if (cur().is_op(",")) { ++i_; continue; }
      expect_op(")");
      break;
    }
  }
  if (cur().is_word("VALUES")) {
    ++i_;
    r.body = "VALUES ";
    for (bool first = true;; first = false) {
      if (!first) r.body += ", ";
      expect_op("(");
      std::string row = expression();
      while (cur().is_op(",")) {
        ++i_;
        row += ", " + expression();
      }
      expect_op(")");
      r.body += "(" + row + ")";
      if (!cur().is_op(",")) break;
      ++i_;
    }
  } else if (cur().is_word("SELECT")) {
    r.body = select(nullptr, nullptr);
  } else if (cur().is_word("DEFAULT") && peek().is_word("VALUES")) {
    i_ += 2;
    r.body = "DEFAULT VALUES";
  } else if (cur().is_word("EXEC") || cur().is_word("EXECUTE")) {
    throw DbError("The SQL Server stand-in cannot emulate INSERT ... EXEC.");
  } else {
    syntax();
  }
  return r;
}

// col += e becomes col = bm_add(col, e), or bm_addn when either side is exact; a qualified target
// column keeps only its last part.
Translated Translator::update() {
  Translated r;
  r.kind = Translated::Kind::Update;
  expect_word("UPDATE");
  if (cur().is_word("TOP")) throw DbError("The SQL Server stand-in cannot emulate UPDATE TOP.");
  r.table = object_name();
  if (ctx_.pseudo_tables.count(lower(r.table)))
    throw DbError("The logical tables INSERTED and DELETED cannot be updated.");
  if (cur().is_word("WITH") && peek().is_op("(")) {
    ++i_;
    i_ = matching_paren(t_, i_, end_) + 1;
  }
  expect_word("SET");
  std::string sets;
  for (bool first = true;; first = false) {
    if (!first) sets += ", ";
    if (!cur().is_name()) syntax();
    std::string col = cur().text;
    ++i_;
    while (cur().is_op(".")) {  // table.column: the column counts
      ++i_;
      if (!cur().is_name()) syntax();
      col = cur().text;
      ++i_;
    }
    if (cur().is_op("+=") || cur().is_op("-=")) {
      std::string op = cur().text;
      ++i_;
      std::string e = expression();
      bool e_exact = exact_;
      bool c_exact = ctx_.is_decimal_column && ctx_.is_decimal_column(lower(col));
      sets += sql_name(col) + " = " + arithmetic(op == "+=" ? "+" : "-", sql_name(col), c_exact, e, e_exact);
    } else {
      expect_op("=");
      sets += sql_name(col) + " = " + expression();
    }
    r.columns.push_back(col);
    if (!cur().is_op(",")) break;
    ++i_;
  }
  std::string from, table, alias, where;
  size_t from_at = i_;
  // The FROM tokens are skipped up to a WHERE at depth zero and the WHERE is translated. i_ then
  // goes back to read FROM with that condition in hand, and is finally set past the WHERE.
  if (cur().is_word("FROM")) {
    // Parsed after the WHERE clause's place is known: the conditions of joins may move there.
    ++i_;
    int depth = 0;
    while (!at_end() && !(depth == 0 && cur().is_word("WHERE"))) {
      if (cur().is_op("(")) ++depth;
      if (cur().is_op(")")) --depth;
      ++i_;
    }
  }
  if (cur().is_word("WHERE")) {
    ++i_;
    if (cur().is_word("CURRENT")) throw DbError("The SQL Server stand-in cannot emulate cursors.");
    where = expression();
  }
  size_t end_at = i_;
  if (t_[from_at].is_word("FROM")) {
    i_ = from_at + 1;
    from = changed_rows_from(r.table, table, alias, where);
    // After the FROM list only WHERE, a semicolon or the end may follow.
    if (!cur().is_word("WHERE") && !at_end() && !cur().is_op(";")) syntax();
    i_ = end_at;
  }
  if (!table.empty()) r.table = table;
  // When the target was found in the FROM list, the statement changes its real table under its
  // alias, e.g. UPDATE "t" AS "x" SET ...
  r.sql = "UPDATE " + sql_name(r.table) + (alias.empty() ? "" : " AS " + sql_name(alias)) + " SET " + sets;
  if (!from.empty()) r.sql += " FROM " + from;
  if (!where.empty()) r.sql += " WHERE " + where;
  return r;
}

// A plain DELETE [FROM] t [WHERE ...] is passed through as it is. With a second FROM, the rows to
// delete are chosen by rowid through a SELECT over the whole join.
Translated Translator::remove() {
  Translated r;
  r.kind = Translated::Kind::Delete;
  expect_word("DELETE");
  if (cur().is_word("TOP")) throw DbError("The SQL Server stand-in cannot emulate DELETE TOP.");
  if (cur().is_word("FROM")) ++i_;
  r.table = object_name();
  if (ctx_.pseudo_tables.count(lower(r.table)))
    throw DbError("The logical tables INSERTED and DELETED cannot be updated.");
  if (cur().is_word("FROM")) {
    // DELETE t FROM t JOIN x ON ... WHERE ...: the rows of t the query finds.
    ++i_;
    std::vector<FromItem> items = from_items();
    std::string from, rowid;
    for (auto& it : items) {
      from += (it.join.empty() ? "" : it.join == "," ? ", " : " " + it.join + " ") + it.sql +
              (it.on.empty() ? "" : " ON " + it.on);
      // A matching item's real table replaces the alias, e.g. DELETE x FROM t x ... deletes from t
      // by "x".rowid.
      if (iequals(it.alias, r.table) || (it.alias.empty() && iequals(it.table, r.table))) {
        if (!rowid.empty()) throw DbError("The table '" + r.table + "' is ambiguous.");
        rowid = sql_name(it.alias.empty() ? it.table : it.alias) + ".rowid";
        r.table = it.table;
      }
    }
    if (r.table.empty()) throw DbError("The SQL Server stand-in cannot emulate DELETE of a derived table.");
    // E.g. DELETE t FROM u WHERE u.k = 1 becomes DELETE FROM "t" WHERE rowid IN (SELECT "t".rowid
    // FROM "t", "u" WHERE "u"."k" = 1).
    if (rowid.empty()) {
      // The deleted table beside the list: every row of it when the query finds any row.
      rowid = sql_name(r.table) + ".rowid";
      from = sql_name(r.table) + ", " + from;
    }
    std::string query = "SELECT " + rowid + " FROM " + from;
    if (cur().is_word("WHERE")) {
      ++i_;
      query += " WHERE " + expression();
    }
    r.sql = "DELETE FROM " + sql_name(r.table) + " WHERE rowid IN (" + query + ")";
    return r;
  }
  r.sql = "DELETE FROM " + sql_name(r.table);
  if (cur().is_word("WHERE")) {
    ++i_;
    r.sql += " WHERE " + expression();
  }
  return r;
}

}  // namespace bm::data::standin
