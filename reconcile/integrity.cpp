#include "reconcile/integrity.h"

#include <optional>

#include "reconcile/census.h"

namespace bm::reconcile {

namespace {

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

void dangling(data::Connection& c, const Reference& r, const std::string& what, bool skip_empty,
              std::vector<Finding>& out) {
  std::string sql = std::string("select count(*) from ") + r.table + " d where d." + r.column + " is not null";
  if (skip_empty) sql += std::string(" and d.") + r.column + " <> ''";
  sql += std::string(" and not exists (select 1 from ") + r.parent + " p where p." + r.parent_column + " = d." +
         r.column + ")";
  auto n = scalar_int(c, sql);
  if (!n) return;  // the edition has no such table or column
  out.push_back({Finding::Kind::Orphan, what, *n, {}});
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

}  // namespace

std::vector<Finding> check_target(data::Connection& target) {
  std::vector<Finding> out;
  for (const auto& r : kHeaders)
    dangling(target, r, std::string(r.table) + " 的明细没有单据头 " + r.parent, false, out);
  for (const auto& r : kBooks) dangling(target, r, std::string(r.table) + " 指向不存在的图书", false, out);
  for (const auto& r : kPartners)
    dangling(target, r, std::string(r.table) + "." + r.column + " 指向不存在的" +
                            (std::string(r.parent) == "BAS_CLIENT" ? "客户" : "供应商"),
             true, out);
  if (auto n = scalar_int(target, "select count(*) from BAS_CLIENT where CLIENT_NO = '1'"))
    out.push_back({Finding::Kind::RetailCustomer, "零售客户 '1'", *n > 0 ? 0 : 1, *n > 0 ? "存在" : "不存在"});
  counter(out, "PUB_MAXID BOOKINFO（BAS_BOOKINFO.BOOK_ID）",
          scalar_int(target, "select MAX_ID from PUB_MAXID where CTYPE = 'BOOKINFO'"),
          scalar_int(target, "select max(BOOK_ID) from BAS_BOOKINFO"));
  order_counters(target, out);
  key_counters(target, out);
  return out;
}

}  // namespace bm::reconcile
