#include "converters/ruichen/ruichen_data.h"

#include "converters/importer_steps.h"
#include "converters/qc/qc_customers.h"
#include "converters/qc/qc_data.h"
#include "converters/qc/qc_returns.h"

namespace bm::converters {

namespace {

const char* const kSource = "btQry_Temp_S";
const char* const kTarget = "btQry_Temp_D";
const char* const kTriggers = "btQryRC";

// Step 1, first half: a book key, enabled flags for customers and suppliers, warehouse 1 for the
// stock of every department.
const std::vector<std::string> kPrepareSource = {
    "ALTER TABLE spzlk ADD bookid INT IDENTITY(1,1) NOT NULL",
    "ALTER TABLE kf ADD allowuse INT",
    "UPDATE kf SET allowuse=1",
    "ALTER TABLE gys ADD allowuse INT",
    "UPDATE gys SET allowuse=1",
    "ALTER TABLE bmqty_table ADD lib_no INT",
    "UPDATE bmqty_table SET lib_no=1",
};

// The views the copy jobs read, in the order step 1 creates them. The book view keeps a book whose
// publisher code has no publisher (outer join): with an inner join such a book would vanish from
// the catalogue while its stock and its lines still come in under its key.
const std::vector<CommandDef> kViews = {
    {"QC_BAS_BOOKINFO",
     true,
     {"CREATE VIEW dbo.view_bookinfo",
      "AS",
      "SELECT dbo.spzlk.*, dbo.cbs.cbs_j_name",
      "FROM dbo.spzlk LEFT OUTER JOIN",
      "dbo.cbs ON dbo.spzlk.cbs_code = dbo.cbs.cbs_code"}},
    {"QC_PUR_LOADDETAIL",
     true,
     {"CREATE VIEW dbo.view_loaddetail",
      "AS",
      "SELECT dbo.sh_content.*, dbo.spzlk.bookid, dbo.sh_balance.work_date",
      "FROM dbo.sh_content INNER JOIN",
      "dbo.spzlk ON dbo.sh_content.sp_code = dbo.spzlk.sp_code INNER JOIN",
      "dbo.sh_balance ON dbo.sh_content.dh = dbo.sh_balance.dh"}},
    {"QC_SAL_SELLDETAIL",
     true,
     {"CREATE VIEW dbo.view_selldetail",
      "AS",
      "SELECT dbo.sale_content.*, dbo.spzlk.bookid, dbo.sale_title.work_date",
      "FROM dbo.sale_content INNER JOIN",
      "dbo.spzlk ON dbo.sale_content.sp_code = dbo.spzlk.sp_code INNER JOIN",
      "dbo.sale_title ON dbo.sale_content.dh = dbo.sale_title.dh"}},
    {"QC_PUR_LOADDETAIL_TH",
     true,
     {"CREATE VIEW dbo.view_loaddetail_th",
      "AS",
      "SELECT dbo.th_to_content.*, dbo.spzlk.bookid, dbo.th_to_title.work_date",
      "FROM dbo.th_to_content INNER JOIN",
      "dbo.spzlk ON dbo.th_to_content.sp_code = dbo.spzlk.sp_code INNER JOIN",
      "dbo.th_to_title ON dbo.th_to_content.dh = dbo.th_to_title.dh"}},
    {"QC_SAL_SELLDETAIL_TH",
     true,
     {"CREATE VIEW dbo.view_selldetail_th",
      "AS",
      "SELECT dbo.th_from_content.*, dbo.spzlk.bookid, dbo.th_from_title.work_date",
      "FROM dbo.th_from_content INNER JOIN",
      "dbo.spzlk ON dbo.th_from_content.sp_code = dbo.spzlk.sp_code INNER JOIN",
      "dbo.th_from_title ON dbo.th_from_content.dh = dbo.th_from_title.dh"}},
    layout_sale_totals_view("RC_SAL_SELLMASTER"),
    // One row per title: the stock of every department summed. The stock job writes one row per
    // title and warehouse, and every department is warehouse 1, so with one row per department
    // the last one overwrote the others. The discount is the title's own (spzlk.sh_zk), the same
    // in every department; the store is the lowest department code, the main store '0001' where
    // the title is stocked there.
    {"RC_INV_LIBUP",
     true,
     {"CREATE VIEW dbo.vw_lib",
      "AS",
      "SELECT dbo.spzlk.*, stock.now_qty, stock.bm_code, stock.lib_no",
      "FROM dbo.spzlk INNER JOIN",
      "(SELECT sp_code, SUM(now_qty) AS now_qty, MIN(bm_code) AS bm_code, MIN(lib_no) AS lib_no",
      " FROM dbo.bmqty_table GROUP BY sp_code) stock ON dbo.spzlk.sp_code = stock.sp_code"}},
};

// Step 4 up to the walk-in customer: document types by the sign of the amount, store 'N1' (for
// stock only the main store '0001'), warehouse 1, percentages to fractions.
const std::vector<std::string> kFixValues = {
    "UPDATE pur_loadmaster SET money_m=0 WHERE money_m IS NULL",
    "UPDATE pur_loadmaster SET ctype='L' WHERE money_m>=0",
    "UPDATE pur_loadmaster SET ctype='R' WHERE money_m<0",
    "UPDATE sal_sellmaster SET money_m=0 WHERE money_m IS NULL",
    "UPDATE sal_sellmaster SET ctype='L' WHERE money_m>=0",
    "UPDATE sal_sellmaster SET ctype='R' WHERE money_m<0",
    "UPDATE inv_libup SET store_no='N1' where store_no='0001'",
    "UPDATE sal_sellmaster SET store_no='N1'",
    "UPDATE pur_loadmaster SET store_no='N1'",
    "UPDATE bas_bookinfo SET store_no='N1'",
    "UPDATE bas_client SET store_no='N1'",
    "UPDATE bas_provide SET store_no='N1'",
    "UPDATE bas_bookinfo SET allowuse=1",
    "UPDATE bas_client SET allowuse=1",
    "UPDATE bas_provide SET allowuse=1",
    "UPDATE bas_member SET allowuse=1",
    "UPDATE inv_libup SET lib_no=1",
    "UPDATE sal_sellmaster SET  lib_no=1",
    "UPDATE pur_loadmaster SET  lib_no=1",
    "UPDATE sal_selldetail SET  lib_no=1",
    "UPDATE pur_loaddetail SET  lib_no=1",
    "UPDATE bas_bookinfo SET goods_class='图书'",
    "UPDATE bas_bookinfo SET isbn_class='不区分' where isbn_class is null",
    "UPDATE bas_bookinfo SET in_price=in_price/100 where in_price>1",
    "UPDATE bas_bookinfo SET sell_discount=sell_discount/100 where sell_discount>1",
    "UPDATE bas_bookinfo SET sell_price=sell_price/100 where sell_price>1",
    "UPDATE bas_bookinfo SET retail_price=retail_price/100 where retail_price>1",
    "UPDATE inv_libup SET discount=discount/100 where discount>1",
    "UPDATE sal_selldetail SET discount=discount/100 where discount>1",
    "UPDATE pur_loaddetail SET discount=discount/100 where discount>1",
    "UPDATE inv_libup SET discount=round(discount,2)",
    "UPDATE sal_selldetail SET discount=round(discount,2)",
    "UPDATE pur_loaddetail SET discount=round(discount,2)",
};

// Step 4, last: every sale of the walk-in customer ('999999' or '无') becomes a retail sale of the
// customer '1', type 'T', returns included.
const std::vector<std::string> kRetailSales = {
    "UPDATE sal_sellmaster SET  ctype='T' where client_id='999999'",
    "UPDATE sal_sellmaster SET  client_id='1' where client_id='999999'",
    "UPDATE sal_sellmaster SET  client_id='1' where client_id='无'",
    // A sale without any customer is a counter sale too.
    "UPDATE sal_sellmaster SET client_id='1' WHERE client_id IS NULL OR client_id=''",
    "UPDATE sal_sellmaster SET  ctype='T' where client_id='1'",
};

const char* const kKeepReturns = "keep_return_types";
const char* const kKeepRetailCustomer = "keep_retail_customer_code";

// The catalogue, customers, suppliers and stock are Ruichen's own; members and documents as in QC.
std::vector<JobDef> jobs() {
  std::vector<JobDef> own = {
      {1, "select * from view_bookinfo order by sp_code", "BAS_BOOKINFO",
       {"book_id=bookid", "isbn=sp_code", "book_name=sp_name", "publish=cbs_j_name", "price=sp_sa_pri",
        "publish_date=cbs_date", "author=writer", "client_id=gys_code", "busi_class=sp_k_name", "sell_price=fhy_zk",
        "sell_discount=pf_zk", "retail_price=hy_zk", "in_price=sp_in_pri"},
       {}, {}, {{"spzlk"}, {"cbs"}}},
      {2, "select * from kf", "BAS_CLIENT",
       {"client_no=kf_code", "name=kf_j_name", "phone=kf_tel", "address=addr", "contact=kf_peo", "email=email",
        "bank_no=account_bank", "store_no=allowuse", "allowuse=allowuse"},
       {}, {}, {{"kf"}}},
      {3, "select * from gys", "BAS_PROVIDE",
       {"client_no=gys_code", "name=gys_j_name", "phone=gys_tel", "address=addr", "contact=gys_peo",
        "salesman=mobitel", "email=email", "bank=account_bank", "bank_no=accounts", "store_no=allowuse",
        "allowuse=allowuse"},
       {}, {}, {{"gys"}}},
      // Stock per department, the book's data beside it.
      {12, "select * from vw_lib order by bookid", "INV_LIBUP",
       {"book_id=bookid", "lib_no=lib_no", "lib=now_qty", "store_no=bm_code", "discount=sh_zk",
        "lastuptime=change_date"},
       {}, {},
       reconcile::merged_feed({{"bmqty_table"}, {"spzlk"}, "视图 vw_lib 内连接 spzlk：商品编码在图书资料中找不到的库存不读取"},
                              "sp_code", "各部门的库存按图书合计，折扣取图书自己的 sh_zk")},
  };
  for (auto& j : layout_document_jobs()) own.push_back(std::move(j));
  return own;
}

std::vector<Action> step_start() {
  std::vector<Action> a = statements(Helper::ExecShow, kSource, kPrepareSource);
  // The return headers and lines get the number and type their copy jobs read: without them the
  // execute step stopped at the purchase returns and copied nothing after them.
  steps::append(a, statements(Helper::ExecShow, kSource, return_document_preparation()));
  // A Ruichen customer coded '1' would overwrite the retail customer and take the walk-in sales.
  a.push_back(custom(kKeepRetailCustomer));
  for (const auto& v : kViews) a.push_back(guarded_command(v.name));
  return steps::prepare_then_clear(a, statements(Helper::ExecShow, kTarget, layout_clear_target()));
}

std::vector<Action> step_end() {
  std::vector<Action> a = statements(Helper::ExecShow, kTarget, kFixValues);
  // Returns come without an amount, so the sign rule typed them 'L': they get their 'R' back before
  // the walk-in customer's sales, returns included, become 'T'.
  a.push_back(custom(kKeepReturns));
  steps::append(a, steps::fix_values(kRetailSales));
  return a;
}

}  // namespace

void add_ruichen_data(ConverterDefinition& d) {
  d.commands = kViews;
  d.mode = data::BatchMode::AppendUpdate;
  d.abort_switches = false;
  d.jobs = jobs();
  d.execute_order = layout_execute_order();

  d.steps["btnStart"] = step_start();
  d.steps["btnTR_Close"] = {exec_quiet(kTriggers, "exec dis_tr")};
  d.steps["btnEnd"] = step_end();
  d.steps["btnTR_Open"] = {exec_quiet(kTriggers, "exec en_tr")};
  d.steps["btnOP"] = {};  // step 6 has nothing to do here
  d.steps["btnISBN13"] = {exec_show(kTarget, kCutIsbnTo13)};
  d.custom[kKeepReturns] = keep_qc_return_types;
  d.custom[kKeepRetailCustomer] = [](ConverterDM& dm) { keep_retail_customer_code(dm, "瑞晨", "RC1"); };
}

}  // namespace bm::converters
