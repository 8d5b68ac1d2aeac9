#include "converters/yh/yh_data.h"

#include "converters/importer_steps.h"

namespace bm::converters {

namespace {

const char* const kTarget = "btQry_Temp_D";

// Step 1 on the YH copy: the book key and two spare columns, then the book view and the stock
// view. Every command ends the step when it fails.
//
// Both views join the lookups with outer joins: a product whose publisher, format, packaging,
// binding, category or discount has no entry still comes over as a book (and with its stock),
// where inner joins let it vanish from the catalogue while its purchase and sale lines arrived.
// The stock view sums a book's stock rows (one per shop) into one row: the stock job writes one
// row per book and warehouse, and with one row per shop the last shop's quantity overwrote the
// others. The discount and tax rate are the highest of the book's rows.
const std::vector<CommandDef> kCommands = {
    {"YH_BAS_BOOKINFO1",
     true,
     {"ALTER TABLE dbo.db_product ADD BOOK_ID int identity", "ALTER TABLE dbo.db_product ADD ls_discount float",
      "ALTER TABLE dbo.db_product ADD busi_class varchar(100)"}},
    {"YH_BAS_BOOKINFO",
     true,
     {"CREATE VIEW dbo.vwbas_bookinfo",
      "AS",
      "SELECT dbo.db_product.book_id, dbo.db_product.h_id, dbo.db_product.h_name, dbo.db_product.h_package_ammount,",
      "  dbo.db_product.h_exist, dbo.db_product.h_isbn, dbo.db_product.h_output_price, dbo.db_publishs.pub_name,",
      "  dbo.db_product.h_mytm, dbo.db_product.h_writer, dbo.dz_kaiben.kb_name, dbo.db_product.h_publish_date,",
      "  dbo.dz_package.bz_name, dbo.dz_zhuangzhen.zz_name, dbo.db_product.h_factory,",
      "  dbo.db_product_discount.h_output_discount_ls, dbo.dz_type.type_name, dbo.db_product.isbn_class",
      "FROM dbo.db_product LEFT OUTER JOIN",
      "  dbo.db_product_discount ON dbo.db_product.h_id = dbo.db_product_discount.h_id LEFT OUTER JOIN",
      "  dbo.db_publishs ON dbo.db_product.pub_id = dbo.db_publishs.pub_id LEFT OUTER JOIN",
      "  dbo.dz_kaiben ON dbo.db_product.kb_id = dbo.dz_kaiben.kb_id LEFT OUTER JOIN",
      "  dbo.dz_package ON dbo.db_product.bz_id = dbo.dz_package.bz_id LEFT OUTER JOIN",
      "  dbo.dz_zhuangzhen ON dbo.db_product.zz_id = dbo.dz_zhuangzhen.zz_id LEFT OUTER JOIN",
      "  dbo.dz_type ON dbo.db_product.h_type = dbo.dz_type.h_type"}},
    {"YH_BAS_BOOKINFO2",
     true,
     {"CREATE VIEW dbo.VIEW_bookinfo",
      "AS",
      "SELECT dbo.db_product.h_id, dbo.db_product.h_name, dbo.db_product.h_package_ammount, dbo.db_product.h_exist,",
      "  dbo.db_product.h_isbn, dbo.db_product.h_output_price, dbo.db_publishs.pub_name, dbo.db_product.h_mytm,",
      "  dbo.db_product.h_writer, dbo.dz_kaiben.kb_name, dbo.db_product.h_publish_date, dbo.dz_package.bz_name,",
      "  dbo.dz_zhuangzhen.zz_name, dbo.db_product.h_factory, stocks.h_amount, stocks.h_discount, stocks.tax_rate,",
      "  dbo.db_product_discount.h_output_discount_ls, dbo.db_product.book_id",
      "FROM dbo.db_product LEFT OUTER JOIN",
      "  dbo.db_product_discount ON dbo.db_product.h_id = dbo.db_product_discount.h_id LEFT OUTER JOIN",
      "  dbo.db_publishs ON dbo.db_product.pub_id = dbo.db_publishs.pub_id LEFT OUTER JOIN",
      "  dbo.dz_kaiben ON dbo.db_product.kb_id = dbo.dz_kaiben.kb_id LEFT OUTER JOIN",
      "  dbo.dz_package ON dbo.db_product.bz_id = dbo.dz_package.bz_id LEFT OUTER JOIN",
      "  dbo.dz_zhuangzhen ON dbo.db_product.zz_id = dbo.dz_zhuangzhen.zz_id INNER JOIN",
      "  (SELECT h_id, SUM(h_amount) AS h_amount, MAX(h_discount) AS h_discount, MAX(tax_rate) AS tax_rate",
      "   FROM dbo.db_stocks_amount GROUP BY h_id) stocks ON dbo.db_product.h_id = stocks.h_id"}},
};

// Step 4: document types by the sign of the amount (a retail sale typed 'T' keeps it), store
// 'N1', warehouse 1, usable, book rates to two decimals, the member-price flags.
const std::vector<std::string> kFixValues = {
    "UPDATE pur_loadmaster SET money_m=0 WHERE money_m IS NULL",
    "UPDATE pur_loadmaster SET ctype='L' WHERE money_m>=0",
    "UPDATE pur_loadmaster SET ctype='R' WHERE money_m<0",
    "UPDATE sal_sellmaster SET money_m=0 WHERE money_m IS NULL",
    "UPDATE sal_sellmaster SET ctype='L' WHERE ctype<>'T' and money_m>=0",
    "UPDATE sal_sellmaster SET ctype='R' WHERE ctype<>'T' and money_m<0",
    "UPDATE bas_bookinfo SET store_no='N1'",
    "UPDATE bas_provide SET store_no='N1'",
    "UPDATE bas_client SET store_no='N1'",
    "UPDATE pur_loadmaster SET store_no='N1'",
    "UPDATE sal_sellmaster SET store_no='N1'",
    "UPDATE inv_libup SET store_no='N1'",
    "UPDATE bas_bookinfo SET allowuse=1",
    "UPDATE bas_provide SET allowuse=1",
    "UPDATE bas_client SET allowuse=1",
    "UPDATE bas_member SET allowuse=1",
    "UPDATE pur_loaddetail SET lib_no=1",
    "UPDATE sal_selldetail SET lib_no=1",
    "UPDATE pur_loadmaster SET lib_no=1",
    "UPDATE sal_sellmaster SET lib_no=1",
    "UPDATE inv_libup SET lib_no=1",
    "UPDATE bas_bookinfo SET goods_class='图书'",
    "UPDATE bas_bookinfo SET sell_discount=round(sell_discount,2)",
    "UPDATE bas_bookinfo SET sell_price=round(sell_price,2)",
    "UPDATE bas_bookinfo SET retail_price=round(retail_price,2)",
    "UPDATE bas_bookinfo SET USEMEM_DISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_UPDISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_JIFEN=1",
};

// The stock view sums each book's stock rows: its rows are books, not rows of one table.
const reconcile::SourceFeed kStockFeed = {
    {},
    {"db_stocks_amount", "db_product", "db_product_discount", "db_publishs", "dz_kaiben", "dz_package",
     "dz_zhuangzhen"},
    "视图 VIEW_bookinfo 按图书合计 db_stocks_amount：没有库存行的图书不读取"};

// The technician's line views join their lines to the books and to the headers with inner joins:
// a line whose book or header is not found is not read.
reconcile::SourceFeed line_view(const std::string& lines, const std::string& header, const std::string& view) {
  reconcile::SourceFeed feed{{lines},
                             {"db_product", header},
                             "视图 " + view + " 内连接 db_product 和 " + header + "：图书或单据头找不到的明细不读取"};
  feed.views = {view};  // made by the technician by hand
  return feed;
}

std::vector<JobDef> jobs() {
  return {
      {1, "select * from vwbas_bookinfo order by book_id", "BAS_BOOKINFO",
       {"book_id=book_id", "isbn=h_isbn", "book_name=h_name", "publish=pub_name", "price=h_output_price",
        "publish_date=h_publish_date", "author=h_writer", "client_id=h_factory", "allowuse=h_exist",
        "sell_discount=h_output_discount_ls", "sell_price=h_output_discount_ls", "busi_class=type_name",
        "isbn_class=isbn_class"},
       {}, {},
       {{"db_product"},
        {"db_product_discount", "db_publishs", "dz_kaiben", "dz_package", "dz_zhuangzhen", "dz_type"}}},
      // Each category becomes a dictionary entry named by the category's busi_class.
      {40, "select * from dz_type", "PUB_DICT", {"name=busi_class", "key_id=h_type", "key_word=type_name"}, {}, {},
       {{"dz_type"}}},
      {2, "select * from db_man", "BAS_CLIENT",
       {"client_no=man_id", "name=department", "phone=tel", "fax=fax", "address=address_home",
        "build_date=create_date", "store_no=age", "allowuse=age"},
       {}, {}, {{"db_man"}}},
      {3, "select * from db_factory", "BAS_PROVIDE",
       {"client_no=f_id", "name=f_department", "phone=f_tel", "fax=f_fax", "address=f_address",
        "contact=f_contact_man", "email=f_mail", "build_date=f_create", "store_no=station_id", "allowuse=f_level"},
       {}, {}, {{"db_factory"}}},
      {28, "select * from fy", "BAS_MEMBER",
       {"member_id=fy_code", "cardnumber=card_type", "name=fy_name", "remark=fy_memo", "sex=fy_sex", "tel=fy_tel",
        "email=fy_mail", "birthday=fy_birthday", "changetime=change_date", "pass=passwd", "callnumber=mobitel",
        "fstr1=or_send_card", "money1=fy_money", "memberkind=card_type", "build_time=init_date"},
       {}, {}, {{"fy"}}},
      {12, "select * from view_bookinfo order by book_id", "INV_LIBUP",
       {"book_id=book_id", "lib_no=h_exist", "discount=h_discount", "lib=h_amount", "store_no=h_exist"}, {}, {},
       kStockFeed},
      // The warehouse is step four's (1): the supplier balance (stock_arrear) is no warehouse, and
      // a balance with decimals does not fit the small number, which left the header out while
      // its lines arrived.
      {4, "select * from yw_jh", "PUR_LOADMASTER",
       {"order_no=jh_id", "client_id=f_id", "order_date=stock_date", "book_sum=total_amount",
        "money_m=total_money", "money_s=real_money", "rec_num=total_count", "store_no=station_id"},
       {}, {}, {{"yw_jh"}}},
      {8, "select * from db_ls", "SAL_SELLMASTER",
       {"order_no=ls_id", "client_id=is_stock", "lib_no=is_stock", "order_date=ls_datetime", "book_sum=total_amount",
        "money_m=total_money", "money_s=real_money", "rec_num=total_count", "store_no=station_id", "ctype=ctype"},
       {}, {}, {{"db_ls"}}},
      {5, "select * from vw_purdetail ", "PUR_LOADDETAIL",
       {"order_no=jh_id", "seq_no=sort_number", "book_id=book_id", "number=h_amount", "discount=h_discount",
        "lib_no=back_rate", "order_dated=stock_date", "price=h_price"},
       {}, {}, line_view("yw_jh_item", "yw_jh", "vw_purdetail")},
      {9, "select * from vw_saldetail", "SAL_SELLDETAIL",
       {"order_no=ls_id", "seq_no=sort_number", "book_id=book_id", "number=h_amount", "discount=h_discount",
        "lib_no=sort_number", "price=h_price", "order_dated=ls_datetime"},
       {}, {}, line_view("db_ls_item", "db_ls", "vw_saldetail")},
  };
}

std::vector<BoxJobs> execute_order() {
  return {
      {"cbxbas_bookinfo", {{1, "图书资料ok"}}},
      {"cbxbusi_class", {{40, "统计分类ok"}}},
      {"cbxbas_client", {{2, "客户资料ok"}}},
      {"cbxbas_provide", {{3, "供应商资料ok"}}},
      {"cbxbas_member", {{28, "会员资料ok"}}},
      {"cbxInv_libup", {{12, "库存资料ok"}}},
      {"cbxpur_loadmaster", {{4, "进货主表资料ok"}}},
      {"cbxsal_sellmaster", {{8, "销售主表资料ok"}}},
      {"cbxpur_loaddetail", {{5, "进货明细表资料ok"}}},
      {"cbxsal_selldetail", {{9, "销售明细表资料ok"}}},
  };
}

// Step 1: the YH copy is prepared, then only the target's categories are cleared; every other
// table of the target is merged into.
std::vector<Action> step_start() {
  std::vector<Action> a;
  for (const auto& c : kCommands) a.push_back(command(c.name));
  a.push_back(message("源数据库初始化完成！"));
  a.push_back(exec_show(kTarget, "DELETE FROM pub_dict where name='BUSI_CLASS'"));
  a.push_back(message("目标库初始化完成！"));
  return a;
}

}  // namespace

void add_yh_data(ConverterDefinition& d) {
  d.commands = kCommands;
  d.mode = data::BatchMode::AppendUpdate;
  d.abort_switches = false;
  d.jobs = jobs();
  d.execute_order = execute_order();

  d.steps["btnStart"] = step_start();
  // Step 1 merges: it clears no table of the target but the categories, so it asks nothing.
  d.clearing_step.clear();
  d.steps["btnTR_Close"] = {exec_quiet(kTarget, "exec dis_tr")};
  d.steps["btnEnd"] = steps::fix_values(kFixValues);
  d.steps["btnTR_Open"] = {exec_quiet(kTarget, "exec en_tr")};
}

}  // namespace bm::converters
