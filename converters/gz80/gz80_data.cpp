#include "converters/gz80/gz80_data.h"

#include "converters/gz70/gz70_counters.h"
#include "converters/gz70/gz70_data.h"
#include "converters/importer_steps.h"
#include "converters/retail_customer.h"

namespace bm::converters {

namespace {

const char* const kSource = "btQry_Temp_S";
const char* const kTarget = "btQry_Temp_D";
const char* const kTriggers = "btQryGZ";

const char* const kRepairCounters = "gz80_repair_counters";

// Step 1, first half: the classification name, every customer and salesman valid, numbers for
// customers and salesmen.
const std::vector<std::string> kPrepareSource = {
    "ALTER TABLE bookkind ADD name VARCHAR(10) DEFAULT('BUSI_CLASS') NOT NULL",
    "UPDATE buyer SET validflag = 1",
    "ALTER TABLE buyer ADD buyid INT IDENTITY(1,1) NOT NULL",
    "UPDATE seller SET validflag = 1",
    "ALTER TABLE seller ADD sellid INT IDENTITY(1,1) NOT NULL",
};

// Step 1, second half: the whole dictionary goes, not only its classifications.
const std::vector<std::string> kClearTarget = {
    "DELETE FROM bas_bookinfo",   "DELETE FROM bas_client",     "DELETE FROM bas_provide",
    "DELETE FROM bas_member",     "DELETE FROM inv_libup",      "DELETE FROM pur_loadmaster",
    "DELETE FROM pur_loaddetail", "DELETE FROM sal_sellmaster", "DELETE FROM sal_selldetail",
    "DELETE FROM pub_dict",
};

// Step 4: store 'N1', document types by the sign of the amount, the values every imported book,
// customer, supplier and member takes, the three member-price flags of every book.
//
// The imported books, customers, suppliers and members take fixed values (books: usable, not a
// main book, status '0', purchase rate 0.65, store 'N1'; customers and suppliers: status '0',
// usable, status and transfer time now, transfer flag '1'; members: usable). These were once
// before-insert triggers created in step 1 and dropped here, written in the standard edition's
// trigger language, which the big-customer target refuses; and a trigger of its own language
// would be switched off by "exec dis_tr" in step 2 before any row arrives. Step 1 cleared the four
// tables, so every row they hold now came in with the copy: setting the values here gives them
// what the triggers gave each inserted row.
const std::vector<std::string> kFixValues = {
    "UPDATE bas_client SET store_no='N1'",
    "UPDATE inv_libup SET store_no='N1'",
    "UPDATE pur_loadmaster SET store_no='N1'",
    "UPDATE sal_sellmaster SET store_no='N1'",
    "UPDATE pur_loadmaster SET money_m=0 WHERE money_m IS NULL",
    "UPDATE pur_loadmaster SET ctype='L' WHERE money_m>=0",
    "UPDATE pur_loadmaster SET ctype='R' WHERE money_m<0",
    "UPDATE sal_sellmaster SET money_m=0 WHERE money_m IS NULL",
    "UPDATE sal_sellmaster SET ctype='L' WHERE money_m>=0",
    "UPDATE sal_sellmaster SET ctype='R' WHERE money_m<0",
    "UPDATE BAS_BOOKINFO SET ALLOWUSE = 1, ISMAINBOOK = 0, STS = '0', IN_PRICE = 0.65, STORE_NO = 'N1'",
    "UPDATE BAS_CLIENT SET STS = '0', ALLOWUSE = 1, STS_TIME = GETDATE(), TRANS_FLAG = '1', TRANS_TIME = GETDATE()",
    "UPDATE BAS_PROVIDE SET STS = '0', ALLOWUSE = 1, STS_TIME = GETDATE(), TRANS_FLAG = '1', TRANS_TIME = GETDATE()",
    "UPDATE BAS_MEMBER SET ALLOWUSE = 1",
    "UPDATE bas_bookinfo SET USEMEM_DISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_UPDISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_JIFEN=1",
};

// Step 6, after the counter repair: what step 1 added to the GZ80 database goes again (and two
// views of the GZ70 importer, which this importer never creates). SQL Server drops no column that
// a DEFAULT depends on, and step 1 gave the classification name one under a name the server made
// up: the catalog tells that name, and the DEFAULT goes first. Where the column is gone already,
// nothing is dropped, and the DROP COLUMN after it says so.
const std::vector<std::string> kCleanSource = {
    "DECLARE @df sysname, @sql nvarchar(300) "
    "SELECT @df = d.name FROM sys.default_constraints AS d "
    "INNER JOIN sys.columns AS c ON d.parent_object_id = c.object_id AND d.parent_column_id = c.column_id "
    "WHERE d.parent_object_id = OBJECT_ID(N'bookkind', N'U') AND c.name = N'name' "
    "IF @df IS NOT NULL "
    "BEGIN "
    "SET @sql = N'ALTER TABLE bookkind DROP CONSTRAINT ' + QUOTENAME(@df) "
    "EXEC sp_executesql @sql "
    "END",
    "ALTER TABLE bookkind DROP COLUMN name",
    "ALTER TABLE buyer DROP COLUMN buyid",
    "ALTER TABLE seller DROP COLUMN sellid",
    "DROP VIEW view_incase_seller",
    "DROP VIEW view_sellcase_buyer",
};

// vs_bookinfo, the database's own view, reads the books and looks up publisher and business kind.
reconcile::SourceFeed gz80_book_view() {
  reconcile::SourceFeed feed({"bookinfo"}, {"Publisher", "bookkind"});
  feed.views = {"vs_bookinfo"};
  return feed;
}

std::vector<JobDef> jobs() {
  return {
      // vs_bookinfo is the GZ80 database's own book view, one row per book.
      {1, "select * from vs_bookinfo  order by bookid", "BAS_BOOKINFO",
       {"BOOK_ID=bookid", "ISBN=isbn", "SELF_NO=selfcode", "BOOK_NAME=booktitle", "PUBLISH=pubname",
        "BUSI_CLASS=businesskind", "PRICE=price", "BOOK_SET=bookbinding", "AUTHOR=author", "BOOK_SIZE=bookformat",
        "REMARK=booknote", "IN_PRICE=purchasediscount", "FST_LIB=totalstorage", "ISBN_CLASS=isbnkind",
        "SELL_PRICE=retaildiscount", "SELL_DISCOUNT=sellingdiscount", "DISTRIB_DISCOUNT=purchasediscount",
        "BUILD_TIME=updatetime"},
       // It looks up the publisher and the business kind of each book.
       {}, {}, gz80_book_view()},
      // Customers and suppliers keep their own ids; the valid flag gives store and use.
      {2, "select * from buyer", "BAS_CLIENT",
       {"CLIENT_NO=buyerid", "NAME=buyername", "PHONE=BuyerPhoneNumber", "ADDRESS=buyeraddress",
        "CONTACT=buyerlinkman", "EMAIL=buyeremail", "BANK=buyerbank", "BANK_NO=buyeraccount",
        "BUILD_DATE=startingdate", "STORE_NO=validflag", "ALLOWUSE=validflag"},
       {}, {}, {{"buyer"}}},
      {3, "select * from Provider", "BAS_PROVIDE",
       {"CLIENT_NO=ProviderID", "NAME=ProviderName", "PHONE=ProviderPhoneNumber", "ADDRESS=Provideraddress",
        "CONTACT=Providerlinkman", "EMAIL=Provideremail", "BANK=Providerbank", "BANK_NO=Provideraccount",
        "BUILD_DATE=startingdate", "STORE_NO=validflag", "ALLOWUSE=validflag"},
       {}, {}, {{"Provider"}}},
      {28, "select * from Member", "BAS_MEMBER", gz_member_mappings("allowuse=MemberAreaID"), {}, {},
       {{"Member"}}},
      {12, "select * from bookinfo order by bookid", "INV_LIBUP",
       {"book_id=bookid", "lib_no=validflag", "lib=totalstorage", "store_no=validflag",
        "discount=PurchaseDiscount"},
       {}, {}, {{"bookinfo"}}},
      {4, "select * from Purchase order by PurchaseID", "PUR_LOADMASTER",
       {"order_no=PurchaseID", "client_id=ProviderID", "lib_no=sumflag", "order_date=PurchaseDate",
        "book_sum=SumNumber", "money_m=SumOriginalPrice", "money_s=SumRealPrice", "rec_num=CountBooks",
        "other_fee=otherfee", "RESP_NO=SourceNO", "remark=PurchaseNote", "store_no=sumflag", "paid=paymoney",
        "is_rate=sumflag"},
       {}, {}, {{"Purchase"}}},
      {8, "select * from WholeSale order by WholeSaleID", "SAL_SELLMASTER",
       {"order_no=WholeSaleID", "client_id=BuyerID", "lib_no=sumflag", "order_date=SellDate", "book_sum=SumNumber",
        "money_m=SumOriginalPrice", "money_s=SumRealPrice", "rec_num=CountBooks", "other_fee=otherfee",
        "RESP_NO=BatchNO", "remark=SellNote", "store_no=sumflag", "paid=getmoney", "is_rate=sumflag"},
       {}, {}, {{"WholeSale"}}},
      {5, "select * from PurchaseRecord", "PUR_LOADDETAIL",
       {"order_no=PurchaseID", "seq_no=PurchaseRecordID", "book_id=bookid", "number=PurchaseNumber",
        "discount=PurchaseDiscount", "lib_no=StorageID", "order_dated=UpdateTime", "price=PurchasePrice"},
       {}, {}, {{"PurchaseRecord"}}},
      {9, "select * from WholeSaleRecord", "SAL_SELLDETAIL",
       {"order_no=WholeSaleID", "seq_no=WholeSaleRecordID", "book_id=bookid", "number=SaleNumber",
        "discount=SaleDiscount", "lib_no=StorageID", "order_dated=UpdateTime", "price=SalePrice",
        "dremark=SaleRecordNote"},
       {}, {}, {{"WholeSaleRecord"}}},
      {36, "select * from bookkind", "PUB_DICT", {"name=name", "key_id=bookkindid", "key_word=bookkind"}, {}, {},
       {{"bookkind"}}},
  };
}

std::vector<BoxJobs> execute_order() {
  return {
      {"cbxbas_bookinfo", {{1, "图书资料ok"}}},
      {"cbxbas_client", {{2, "客户资料ok"}}},
      {"cbxbas_provide", {{3, "供应商资料ok"}}},
      {"cbxbas_member", {{28, "会员资料ok"}}},
      {"cbxInv_libup", {{12, "库存资料ok"}}},
      {"cbxpur_loadmaster", {{4, "进货主表资料ok"}}},
      {"cbxsal_sellmaster", {{8, "销售主表资料ok"}}},
      {"cbxpur_loaddetail", {{5, "进货明细表资料ok"}}},
      {"cbxsal_selldetail", {{9, "销售明细表资料ok"}}},
      {"cbxpub_dict", {{36, "统计分类表资料ok"}}},
  };
}

std::vector<Action> step_start(ConverterDefinition& d) {
  // The clearing deletes every customer: the target's own retail customer is kept first.
  std::vector<Action> clear = {save_retail_customer_action(d, kTarget)};
  steps::append(clear, statements(Helper::ExecShow, kTarget, kClearTarget));
  return steps::prepare_then_clear(statements(Helper::ExecShow, kSource, kPrepareSource), clear);
}

std::vector<Action> step_end(ConverterDefinition& d) {
  std::vector<Action> a = statements(Helper::ExecShow, kTarget, kFixValues);
  // Step 1 deleted every customer, the retail customer '1' too: it comes back as it was.
  a.push_back(restore_retail_customer_action(d, kTarget));
  a.push_back(message("更新值操作完成！"));
  return a;
}

// The counter repair reports each of its blocks; the clean-up runs whatever their outcome.
std::vector<Action> step_op() {
  std::vector<Action> a = {custom(kRepairCounters)};
  for (auto& s : statements(Helper::ExecShow, kSource, kCleanSource)) a.push_back(s);
  a.push_back(message("操作完成！"));
  return a;
}

}  // namespace

void add_gz80_data(ConverterDefinition& d) {
  d.mode = data::BatchMode::AppendUpdate;
  d.abort_switches = false;
  d.jobs = jobs();
  d.execute_order = execute_order();

  d.steps["btnStart"] = step_start(d);
  d.steps["btnGZ"] = {exec_quiet(kTriggers, "exec dis_tr")};
  d.steps["btnEnd"] = step_end(d);
  // Only a procedure that ran is followed by the success message.
  d.steps["btnTR"] = {steps::trigger_procedure(d, kTriggers, "exec en_tr"), message("还原操作成功！")};
  d.steps["btnOP"] = step_op();
  // Step 6 repairs the counters and is the last to touch the target's data.
  d.counter_repair_step = "btnOP";
  d.last_data_step = "btnOP";
  d.custom[kRepairCounters] = gz70_repair_counters;
}

}  // namespace bm::converters
