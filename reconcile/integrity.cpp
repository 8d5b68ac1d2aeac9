#include "reconcile/integrity.h"

#include <map>
#include <optional>

#include "reconcile/census.h"

namespace bm::reconcile {

namespace {

const char* const kRetailName = "零售客户";
const char* const kRetailClass = "零售";

struct Reference {
  const char* table;
  const char* column;
  const char* parent;
  const char* parent_column;
};

// Document lines and the header they belong to.
const Reference kHeaders[] = {
    {"PUR_LOADDETAIL", "ORDER_NO", "PUR_LOADMASTER", "ORDER_NO"},
    {"SAL_SELLDETAIL", "ORDER_NO", "SAL_SELLMASTER", "ORDER_NO"},
    {"PUR_ORDERDETAIL", "ORDER_NO", "PUR_ORDERMASTER", "ORDER_NO"},
    {"SAL_ORDERDETAIL", "ORDER_NO", "SAL_ORDERMASTER", "ORDER_NO"},
    {"INV_EXCHDETAIL", "ORDER_NO", "INV_EXCHMASTER", "ORDER_NO"},
    {"INV_CHECKDETAIL", "ORDER_NO", "INV_CHECK", "ORDER_NO"},
    {"INV_CHECKDETAIL1", "ORDER_NO", "INV_CHECK", "ORDER_NO"},
    {"SAL_HIREDETAIL", "ORDER_NO", "SAL_HIREMASTER", "ORDER_NO"},
    {"INV_IODETAIL", "ORDER_NO", "INV_IOMASTER", "ORDER_NO"},
    {"ARP_PAYDETAIL", "BILLNO", "ARP_PAY", "BILLNO"},
    {"ARP_RECEDETAIL", "BILLNO", "ARP_RECE", "BILLNO"},
};

// Rows that name a title.
const Reference kBooks[] = {
    {"PUR_LOADDETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"SAL_SELLDETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"PUR_ORDERDETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"SAL_ORDERDETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"INV_EXCHDETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"INV_CHECKDETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"SAL_HIREDETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"INV_IODETAIL", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
    {"INV_LIBUP", "BOOK_ID", "BAS_BOOKINFO", "BOOK_ID"},
};

// Documents and their partner: suppliers for purchases and payments, customers for sales and
// receipts. An empty partner is no reference.
const Reference kPartners[] = {
    {"PUR_LOADMASTER", "CLIENT_ID", "BAS_PROVIDE", "CLIENT_NO"},
    {"PUR_ORDERMASTER", "CLIENT_ID", "BAS_PROVIDE", "CLIENT_NO"},
    {"ARP_PAY", "CUSTNO", "BAS_PROVIDE", "CLIENT_NO"},
    {"SAL_SELLMASTER", "CLIENT_ID", "BAS_CLIENT", "CLIENT_NO"},
    {"SAL_ORDERMASTER", "CLIENT_ID", "BAS_CLIENT", "CLIENT_NO"},
    {"ARP_RECE", "CUSTNO", "BAS_CLIENT", "CLIENT_NO"},
};

// Document kinds of PUB_ORDERMAXID: the number prefix and the header whose numbers carry it.
struct DocumentKind {
  const char* prefix;
  const char* table;
  const char* column;
};
const DocumentKind kDocumentKinds[] = {
    {"JH", "PUR_LOADMASTER", "ORDER_NO"}, {"XS", "SAL_SELLMASTER", "ORDER_NO"},
    {"CD", "PUR_ORDERMASTER", "ORDER_NO"}, {"SD", "SAL_ORDERMASTER", "ORDER_NO"},
    {"PD", "INV_CHECK", "ORDER_NO"},       {"DB", "INV_EXCHMASTER", "ORDER_NO"},
    {"ZS", "SAL_HIREMASTER", "ORDER_NO"},  {"CR", "INV_IOMASTER", "ORDER_NO"},
    {"FK", "ARP_PAY", "BILLNO"},           {"SK", "ARP_RECE", "BILLNO"},
    {"CZ", "SAL_ADDMONEY", "ORDER_NO"},
};

// The standard edition's generators and the keys they number.
struct Generator {
  const char* name;
  const char* table;
  const char* column;
};
const Generator kGenerators[] = {
    {"RECEDETAILID", "ARP_RECEDETAIL", "IDENC"}, {"PAYDETAILID", "ARP_PAYDETAIL", "IDENC"},
    {"CHECKDETAILID", "INV_CHECKDETAIL", "IDENC"}, {"GEN_SYSLOG", "SYS_LOGNEW", "LOG_ID"},
    {"GEN_SYSTABLEDE", "SYS_TABLEDE", "TABID"},
};

// A reference check: rows of `r.table` naming a parent that `r.parent` lacks.
struct Check {
  const Reference* r;
  std::string what;
  bool skip_empty;  // an empty value names no parent
};

std::vector<Check> reference_checks() {
  std::vector<Check> out;
  for (const auto& r : kHeaders) out.push_back({&r, std::string(r.table) + " 的明细没有单据头 " + r.parent, false});
  for (const auto& r : kBooks) out.push_back({&r, std::string(r.table) + " 指向不存在的图书", false});
  for (const auto& r : kPartners)
    out.push_back({&r,
                   std::string(r.table) + "." + r.column + " 指向不存在的" +
                       (std::string(r.parent) == "BAS_CLIENT" ? "客户" : "供应商"),
                   true});
  return out;
}

std::string naming(const Check& k) {
  std::string col = std::string("d.") + k.r->column;
  return k.skip_empty ? "count(nullif(" + col + ", ''))" : "count(" + col + ")";
}

// Rows that name a parent, per check: one pass over each table for all the checks on it (the
// line tables carry a header and a title each). A table or column the edition lacks leaves its
// own checks without a figure.
std::vector<std::optional<int64_t>> naming_rows(data::Connection& c, const std::vector<Check>& checks) {
  std::vector<std::optional<int64_t>> out(checks.size());
  std::vector<bool> done(checks.size());
  for (size_t i = 0; i < checks.size(); ++i) {
    if (done[i]) continue;
    std::vector<size_t> same;
    std::string list;
    for (size_t j = i; j < checks.size(); ++j)
      if (!done[j] && std::string(checks[j].r->table) == checks[i].r->table) {
        same.push_back(j);
        list += (list.empty() ? "" : ", ") + naming(checks[j]);
        done[j] = true;
      }
    auto row = row_ints(c, "select " + list + " from " + checks[i].r->table + " d");
    for (size_t n = 0; n < same.size(); ++n) {
      if (row) out[same[n]] = row->at(n);
      else if (same.size() > 1)
        out[same[n]] = scalar_int(c, "select " + naming(checks[same[n]]) + " from " + checks[i].r->table + " d");
    }
  }
  return out;
}

// Rows that name a parent it lacks. A few rows look the parent up one by one (NOT EXISTS, one
// probe of its key index per row); more rows than the parent has are matched with the parent's
// distinct keys as two sets (Firebird hashes them, or walks the rows' own key index once per
// parent), which costs about one pass over each table instead of a probe per row. Both count
// the same rows: the distinct keys keep a parent that appears twice from counting a row twice.
std::optional<int64_t> dangling_rows(data::Connection& c, const Check& k, int64_t naming,
                                     std::map<std::string, std::optional<int64_t>>& parent_rows) {
  const Reference& r = *k.r;
  std::string filter = std::string("d.") + r.column + " is not null";
  if (k.skip_empty) filter += std::string(" and d.") + r.column + " <> ''";
  auto parent = parent_rows.find(r.parent);
  if (parent == parent_rows.end()) parent = parent_rows.emplace(r.parent, count_rows(c, r.parent)).first;
  if (!parent->second) return std::nullopt;  // the edition has no such parent
  if (naming <= *parent->second)
    return scalar_int(c, std::string("select count(*) from ") + r.table + " d where " + filter +
                             " and not exists (select 1 from " + r.parent + " p where p." + r.parent_column +
                             " = d." + r.column + ")");
  auto matched = scalar_int(c, std::string("select count(*) from ") + r.table + " d join (select distinct " +
                                   r.parent_column + " k from " + r.parent + ") p on p.k = d." + r.column +
                                   " where " + filter);
  if (!matched) return std::nullopt;
  return naming - *matched;
}

void dangling(data::Connection& c, std::vector<Finding>& out) {
  auto checks = reference_checks();
  auto naming = naming_rows(c, checks);
  std::map<std::string, std::optional<int64_t>> parent_rows;
  for (size_t i = 0; i < checks.size(); ++i) {
    if (!naming[i]) continue;  // the edition has no such table or column
    auto n = dangling_rows(c, checks[i], *naming[i], parent_rows);
    if (n) out.push_back({Finding::Kind::Orphan, checks[i].what, *n, {}});
  }
}

void counter(std::vector<Finding>& out, const std::string& what, std::optional<int64_t> value,
             std::optional<int64_t> highest) {
  if (!highest) return;  // no keys: nothing to stay above
  int64_t v = value.value_or(0);
  std::string detail = "计数器 " + (value ? std::to_string(*value) : std::string("无")) + "，最大键 " +
                       std::to_string(*highest);
  out.push_back({Finding::Kind::Counter, what, v >= *highest ? 0 : *highest - v, detail});
}

// The digits after a document number's prefix, when the rest is all digits.
std::optional<int64_t> number_after(const std::string& number, const std::string& prefix) {
  if (number.size() <= prefix.size() || number.size() - prefix.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (size_t i = prefix.size(); i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return std::nullopt;
    n = n * 10 + (number[i] - '0');
  }
  return n;
}

void order_counters(data::Connection& c, std::vector<Finding>& out) {
  for (const auto& k : kDocumentKinds) {
    std::string err;
    auto highest_text = scalar_text(c, std::string("select max(") + k.column + ") from " + k.table + " where " +
                                           k.column + " like '" + k.prefix + "%'");
    if (!highest_text) continue;
    // Numbers of one kind have one width, so the greatest text is the greatest number.
    auto highest = number_after(*highest_text, k.prefix);
    if (!highest) continue;
    auto value = scalar_int(c, std::string("select MAX_ID from PUB_ORDERMAXID where CTYPE = '") + k.prefix + "'");
    counter(out, std::string("PUB_ORDERMAXID ") + k.prefix + "（" + k.table + "）", value, highest);
  }
}

void key_counters(data::Connection& c, std::vector<Finding>& out) {
  if (c.kind() == data::DriverKind::INTRBASE) {
    for (const auto& g : kGenerators) {
      auto highest = scalar_int(c, std::string("select max(") + g.column + ") from " + g.table);
      std::string err;
      auto value = scalar_int(c, std::string("select gen_id(") + g.name + ", 0) from rdb$database", &err);
      if (!value && !err.empty()) continue;  // no such generator in this database
      counter(out, std::string("生成器 ") + g.name + "（" + g.table + "." + g.column + "）", value, highest);
    }
    return;
  }
  // SQL Server: every identity column of the database.
  std::vector<std::string> tables;
  try {
    tables = list_tables(c);
  } catch (const data::DbError&) {
    return;
  }
  for (const auto& table : tables) {
    data::TableInfo info;
    try {
      info = c.session().describe_table(table);
    } catch (const data::DbError&) {
      continue;
    }
    for (const auto& col : info.columns) {
      if (!col.identity) continue;
      auto highest = scalar_int(c, "select max([" + col.name + "]) from [" + table + "]");
      auto value = scalar_int(c, "select IDENT_CURRENT('" + table + "')");
      counter(out, "标识列 " + table + "." + col.name, value, highest);
    }
  }
}

// The retail customer as the product ships it: number '1', named "零售客户", of the class "零售".
// Another customer that took the number would get the till's sales.
void retail_customer(data::Connection& c, std::vector<Finding>& out) {
  auto n = scalar_int(c, "select count(*) from BAS_CLIENT where CLIENT_NO = '1'");
  if (!n) return;  // no customer table
  Finding f{Finding::Kind::RetailCustomer, "零售客户 '1'", 0, "存在"};
  if (*n == 0) {
    f.count = 1;
    f.detail = "不存在";
  } else {
    std::string name = scalar_text(c, "select NAME from BAS_CLIENT where CLIENT_NO = '1'").value_or("");
    std::string cls = scalar_text(c, "select CLASS from BAS_CLIENT where CLIENT_NO = '1'").value_or("");
    if (name != kRetailName || cls != kRetailClass) {
      f.count = 1;
      f.detail = "客户编号 1 是“" + name + "”（类别“" + cls + "”），不是零售客户";
    }
  }
  out.push_back(f);
}

}  // namespace

std::vector<Finding> check_target(data::Connection& target) {
  std::vector<Finding> out;
  dangling(target, out);
  retail_customer(target, out);
  counter(out, "PUB_MAXID BOOKINFO（BAS_BOOKINFO.BOOK_ID）",
          scalar_int(target, "select MAX_ID from PUB_MAXID where CTYPE = 'BOOKINFO'"),
          scalar_int(target, "select max(BOOK_ID) from BAS_BOOKINFO"));
  order_counters(target, out);
  key_counters(target, out);
  return out;
}

}  // namespace bm::reconcile
