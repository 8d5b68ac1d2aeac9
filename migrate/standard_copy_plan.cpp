/*
 * Holds the standard-edition copy plan as static tables that TBAS_DMFrm reads at each step. The
 * job number ties them together: the constructor builds one BatchMove per entry of
 * standard_copy_jobs, and the step lists, check-box rows and reports refer to jobs only by that
 * number. Each list is a function-local static built on first call and returned by reference, so
 * callers share one copy for the program's life. Table names are compared as exact strings, so the
 * upper-case names here must match across lists.
 */
#include "migrate/standard_copy_plan.h"

namespace bm::migrate {

// Job 27 is absent, so the numbers run 1 to 37 with a gap. TBAS_DMFrm::job throws for any number
// not listed here. Detail tables read through their OUT_ views while writing the base table, and
// the feed names the base table the reconciliation report counts.
const std::vector<CopyJobDef>& standard_copy_jobs() {
  static const std::vector<CopyJobDef> jobs = {
      {1, "select * from bas_bookinfo order by book_id", "BAS_BOOKINFO", {{"BAS_BOOKINFO"}}},
      {2, "select * from bas_client order by client_no", "BAS_CLIENT", {{"BAS_CLIENT"}}},
      {3, "select * from bas_provide order by client_no", "BAS_PROVIDE", {{"BAS_PROVIDE"}}},
      {4, "select * from pur_loadmaster order by order_date", "PUR_LOADMASTER", {{"PUR_LOADMASTER"}}},
      {5, "select * from OUT_PUR_LOADDETAIL", "PUR_LOADDETAIL", {{"PUR_LOADDETAIL"}}},
      {6, "select * from pur_ordermaster", "PUR_ORDERMASTER", {{"PUR_ORDERMASTER"}}},
      {7, "select * from OUT_PUR_ORDERDETAIL", "PUR_ORDERDETAIL", {{"PUR_ORDERDETAIL"}}},
      {8, "select * from sal_sellmaster order by order_no", "SAL_SELLMASTER", {{"SAL_SELLMASTER"}}},
      {9, "select * from OUT_SAL_SELLDETAIL", "SAL_SELLDETAIL", {{"SAL_SELLDETAIL"}}},
      {10, "select * from sal_ordermaster", "SAL_ORDERMASTER", {{"SAL_ORDERMASTER"}}},
      {11, "select * from OUT_SAL_ORDERDETAIL", "SAL_ORDERDETAIL", {{"SAL_ORDERDETAIL"}}},
      {12, "select * from inv_libup order by book_id", "INV_LIBUP", {{"INV_LIBUP"}}},
      {13, "select * from inv_check", "INV_CHECK", {{"INV_CHECK"}}},
      {14, "select * from INV_CHECKDETAIL", "INV_CHECKDETAIL", {{"INV_CHECKDETAIL"}}},
      {15, "select * from arp_pay", "ARP_PAY", {{"ARP_PAY"}}},
      {16, "select * from arp_paydetail", "ARP_PAYDETAIL", {{"ARP_PAYDETAIL"}}},
      {17, "select * from arp_rece", "ARP_RECE", {{"ARP_RECE"}}},
      {18, "select * from arp_recedetail", "ARP_RECEDETAIL", {{"ARP_RECEDETAIL"}}},
      {19, "select * from BAS_DEPARTMENT", "BAS_DEPARTMENT", {{"BAS_DEPARTMENT"}}},
      {20, "select * from BAS_LIBINFO", "BAS_LIBINFO", {{"BAS_LIBINFO"}}},
      {21, "select * from PUB_DICT", "PUB_DICT", {{"PUB_DICT"}}},
      {22, "select * from PUB_MAXID", "PUB_MAXID", {{"PUB_MAXID"}}},
      {23, "select * from PUB_ORDERMAXID", "PUB_ORDERMAXID", {{"PUB_ORDERMAXID"}}},
      {24, "select * from SYS_CONFIG", "SYS_CONFIG", {{"SYS_CONFIG"}}},
      {25, "select * from SYS_OPERATOR", "SYS_OPERATOR", {{"SYS_OPERATOR"}}},
      {26, "select * from SYS_OPERATORDETAIL", "SYS_OPERATORDETAIL", {{"SYS_OPERATORDETAIL"}}},
      {28, "select * from bas_member", "BAS_MEMBER", {{"BAS_MEMBER"}}},
      {29, "select * from sal_addmoney", "SAL_ADDMONEY", {{"SAL_ADDMONEY"}}},
      {30, "select * from sys_lognew", "SYS_LOGNEW", {{"SYS_LOGNEW"}}},
      {31, "select * from inv_exchmaster", "INV_EXCHMASTER", {{"INV_EXCHMASTER"}}},
      {32, "select * from OUT_INV_EXCHDETAIL", "INV_EXCHDETAIL", {{"INV_EXCHDETAIL"}}},
      {33, "select * from SAL_HIREMASTER", "SAL_HIREMASTER", {{"SAL_HIREMASTER"}}},
      {34, "select * from OUT_SAL_HIREDETAIL", "SAL_HIREDETAIL", {{"SAL_HIREDETAIL"}}},
      {35, "select * from INV_CHECKDETAIL1", "INV_CHECKDETAIL1", {{"INV_CHECKDETAIL1"}}},
      // The other stock movements (gifts in, damaged copies out) are documents of the shop too:
      // without these two a whole-shop copy would leave them behind.
      {36, "select * from INV_IOMASTER", "INV_IOMASTER", {{"INV_IOMASTER"}}},
      {37, "select * from OUT_INV_IODETAIL", "INV_IODETAIL", {{"INV_IODETAIL"}}},
  };
  return jobs;
}

// Step three runs these jobs in list order and shows each message after its job. All eight tables
// also appear in clear_target_statements, so step one empties them before step three appends the
// source's rows.
const std::vector<JobMessage>& system_table_jobs() {
  static const std::vector<JobMessage> jobs = {
      {19, "部门资料ok"},   {20, "仓库资料ok"},     {21, "统计分类资料ok"}, {22, "图书资料最大值ok"},
      {23, "单据最大值ok"}, {24, "系统配置信息ok"}, {25, "操作员资料ok"},   {26, "操作员明细资料ok"},
  };
  return jobs;
}

// The order here is the run order of "执 行": master tables come before their detail tables.
// cbxinv_checkdetail runs two jobs, 14 and then 35. The first_statement of cbxInv_libup runs only
// before the row's first job. Because that box empties its own table, target_rows does not count
// that table's existing rows as a reason to refuse step one.
const std::vector<TickedRow>& ticked_table_order() {
  static const std::vector<TickedRow> rows = {
      {"cbxbas_bookinfo", nullptr, {{1, "图书资料ok"}}},
      {"cbxbas_client", nullptr, {{2, "客户资料ok"}}},
      {"cbxbas_provide", nullptr, {{3, "供应商ok"}}},
      {"cbxpur_loadmaster", nullptr, {{4, "进退货主表ok"}}},
      {"cbxpur_loaddetail", nullptr, {{5, "进退货明细表ok"}}},
      {"cbxpur_ordermaster", nullptr, {{6, "采购报订主表ok"}}},
      {"cbxpur_orderdetail", nullptr, {{7, "采购报订明细ok"}}},
      {"cbxsal_sellmaster", nullptr, {{8, "销售主表ok"}}},
      {"cbxsal_selldetail", nullptr, {{9, "销售明细表ok"}}},
      {"cbxsal_ordermaster", nullptr, {{10, "销售收订ok"}}},
      {"cbxsal_orderdetail", nullptr, {{11, "销售收订明细ok"}}},
      {"cbxInv_libup", "delete from inv_libup", {{12, "所有库存ok"}}},
      {"cbxinv_check", nullptr, {{13, "盘点主表ok"}}},
      {"cbxinv_checkdetail", nullptr, {{14, "盘点单明细ok"}, {35, "盘点单新明细表ok"}}},
      {"cbxarp_pay", nullptr, {{15, "付款主表ok"}}},
      {"cbxarp_paydetail", nullptr, {{16, "付款明细表ok"}}},
      {"cbxarp_rece", nullptr, {{17, "收款单主表ok"}}},
      {"cbxarp_recedetail", nullptr, {{18, "收款明细表ok"}}},
      {"cbxinv_exchmaster", nullptr, {{31, "调拨单主表ok"}}},
      {"cbxinv_exchdetail", nullptr, {{32, "调拨单明细表ok"}}},
      {"cbxsal_hiremaster", nullptr, {{33, "租书单主表ok"}}},
      {"cbxsal_hiredetail", nullptr, {{34, "租书单明细表ok"}}},
      {"cbxinv_iomaster", nullptr, {{36, "备用库存主表ok"}}},
      {"cbxinv_iodetail", nullptr, {{37, "备用库存表ok"}}},
      {"cbxbas_member", nullptr, {{28, "会员资料ok"}}},
      {"cbxsal_addmoney", nullptr, {{29, "会员充值ok"}}},
      {"cbxsys_lognew", nullptr, {{30, "系统日志ok"}}},
  };
  return rows;
}

// CopyTickedTables finds a row's caption by an exact, case-sensitive comparison of names, so each
// name here must equal the checkbox name in ticked_table_order (note "cbxInv_libup"). The last two
// boxes are flagged copy_tab_only.
const std::vector<CheckBoxGroup>& copy_tab_check_boxes() {
  static const std::vector<CheckBoxGroup> groups = {
      {"资料系统",
       {{"cbxbas_bookinfo", "图书资料"},
        {"cbxbas_client", "客户资料"},
        {"cbxbas_provide", "供应商资料"},
        {"cbxbas_member", "会员资料"},
        {"cbxsal_addmoney", "充值单"},
        {"cbxInv_libup", "所有库存"},
        {"cbxsys_lognew", "系统日志"}}},
      {"采购",
       {{"cbxpur_loadmaster", "进货进退主表"},
        {"cbxpur_loaddetail", "进货进退明细"},
        {"cbxpur_ordermaster", "报订单主表"},
        {"cbxpur_orderdetail", "报订单明细"}}},
      {"销售",
       {{"cbxsal_sellmaster", "销售销退主表"},
        {"cbxsal_selldetail", "销售销退明细"},
        {"cbxsal_ordermaster", "收订单主表"},
        {"cbxsal_orderdetail", "收订单明细"}}},
      {"结算",
       {{"cbxarp_pay", "付款单主表"},
        {"cbxarp_paydetail", "付款单明细"},
        {"cbxarp_rece", "收款单主表"},
        {"cbxarp_recedetail", "收款单明细"}}},
      {"库存",
       {{"cbxinv_check", "盘点单主表"},
        {"cbxinv_checkdetail", "盘点单明细"},
        {"cbxinv_exchmaster", "调拨单主表"},
        {"cbxinv_exchdetail", "调拨单明细"},
        {"cbxsal_hiremaster", "租书还书主表"},
        {"cbxsal_hiredetail", "租书还书明细"},
        {"cbxinv_iomaster", "备用库存主表", true},
        {"cbxinv_iodetail", "备用库存表", true}}},
  };
  return groups;
}

// ReportCopy passes these tables as ReportInput::kept, so the report lists them with the given
// reason instead of as missing.
const std::vector<reconcile::KeptTable>& kept_by_target() {
  static const std::vector<reconcile::KeptTable> tables = {
      {"BAS_COMPANY", "新装目标库自带公司资料，不复制"},
      {"BAS_MEMBERLEVEL", "新装目标库自带会员级别，不复制"},
      {"INV_CALMETHOD", "新装目标库自带库存计算方法，不复制"},
      {"SYS_TABLEDE", "新装目标库自带表登记，不复制"},
  };
  return tables;
}

// ClearTarget runs these statements in order through ExecShow before it empties the tables of an
// interrupted copy step.
const std::vector<std::string>& clear_target_statements() {
  static const std::vector<std::string> s = {
      "delete from bas_bookinfo", "delete from bas_department", "delete from bas_libinfo",
      "delete from bas_client",   "delete from pub_dict",       "delete from pub_maxid",
      "delete from pub_ordermaxid", "delete from sys_config",   "delete from sys_operator",
      "delete from sys_operatordetail",
  };
  return s;
}

// target_rows skips entries whose condition is null. The empty condition of BAS_BOOKINFO is passed
// to count_where as "", so every title counts; for BAS_CLIENT, every customer but '1' counts. A
// positive count makes ClearTarget ask before deleting. Tables listed here are left out of the
// check for rows step one would keep.
const std::vector<ClearedTable>& cleared_tables() {
  static const std::vector<ClearedTable> t = {
      {"BAS_BOOKINFO", "图书资料", ""},
      {"BAS_DEPARTMENT", "部门资料", nullptr},
      {"BAS_LIBINFO", "仓库资料", nullptr},
      {"BAS_CLIENT", "客户资料", "CLIENT_NO <> '1'"},
      {"PUB_DICT", "统计分类资料", nullptr},
      {"PUB_MAXID", "图书资料最大值", nullptr},
      {"PUB_ORDERMAXID", "单据最大值", nullptr},
      {"SYS_CONFIG", "系统配置信息", nullptr},
      {"SYS_OPERATOR", "操作员资料", nullptr},
      {"SYS_OPERATORDETAIL", "操作员明细资料", nullptr},
  };
  return t;
}

// CopySystemTables assigns each inner list to Query1's SQL and executes it, ignoring a DbError, so
// a trigger that already exists is left as it is.
const std::vector<std::vector<std::string>>& is_rate_trigger_texts() {
  // Three header tables give three texts. Each text has the same five lines after its CREATE
  // TRIGGER line.
  static const std::vector<std::vector<std::string>> texts = [] {
    std::vector<std::vector<std::string>> out;
    for (const char* first : {"CREATE TRIGGER PUR_LOADMASTERRRATE FOR PUR_LOADMASTER ",
                              "CREATE TRIGGER SAL_SELLMASTERRATE FOR SAL_SELLMASTER ",
                              "CREATE TRIGGER ARP_RECERATE FOR ARP_RECE "})
      out.push_back({first, "ACTIVE BEFORE INSERT POSITION 0 ", "AS ", "BEGIN ", "new.IS_RATE = 0;", "END;"});
    return out;
  }();
  return texts;
}

// RepairCounters runs these in list order. For each entry it opens the query, reads the named
// field and, unless the field is empty, appends the value to the statement. For example, a maximum
// IDENC of 523 gives "set GENERATOR RECEDETAILID to 523". The second entry runs after RECEDETAILID
// is set: with a minimum IDENC of 17 it runs "update ARP_RECEDETAIL set IDENC=1 where IDENC=17".
const std::vector<GeneratorRepair>& generator_repairs() {
  static const std::vector<GeneratorRepair> r = {
      {"select max(IDENC) as maxid from ARP_RECEDETAIL", "maxid", "set GENERATOR RECEDETAILID to "},
      {"select min(IDENC) as minid from ARP_RECEDETAIL", "minid", "update ARP_RECEDETAIL set IDENC=1 where IDENC="},
      {"select max(IDENC) as maxid from ARP_PAYDETAIL", "maxid", "set GENERATOR PAYDETAILID to "},
      {"select max(IDENC) as maxid from INV_CHECKDETAIL", "maxid", "set GENERATOR CHECKDETAILID to "},
      {"select max(LOG_ID) as maxid from SYS_LOGNEW", "maxid", "set GENERATOR GEN_SYSLOG to "},
      {"select max(TABID) as maxid from SYS_TABLEDE", "maxid", "set GENERATOR GEN_SYSTABLEDE to "},
  };
  return r;
}

// Shown as they stand, one string per line of the window.
const std::vector<std::string>& test_rule_lines() {
  static const std::vector<std::string> lines = {
      "测试规范", "1.图书资料:测试图书,", "2.供应商资料001", "3.客户资料001",
      "4.进货单据:数量1000", "5.销售单据:数量100", "6.各单据10个，资料各3个", "7.跟踪库存是否准确",
  };
  return lines;
}

}  // namespace bm::migrate
