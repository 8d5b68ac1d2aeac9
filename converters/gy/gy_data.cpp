#include "converters/gy/gy_data.h"

#include "converters/converter_dm.h"

namespace bm::converters {

namespace {

const char* const kSource = "btQry_Temp_S";
const char* const kTarget = "btQry_Temp_D";

// Command objects whose text is sent with carriage return and line feed between the lines: the
// lines carry the carriage return, the join adds the line feed.
std::vector<std::string> crlf(std::vector<std::string> lines) {
  for (size_t i = 0; i + 1 < lines.size(); ++i) lines[i] += '\r';
  return lines;
}

// A document may list one title twice, so the title number cannot number its lines: each line
// gets a running number, and a line's number within its document is its distance from the
// document's first line. Distinct within a document, and 1, 2, 3, ... where a document's lines
// were entered one after the other.
const char* const kNumberSaleLines = "ALTER TABLE OrderDetail ADD line_id INT IDENTITY(1,1) NOT NULL";
const char* const kNumberPurchaseLines = "ALTER TABLE OrderDetailTemp ADD line_id INT IDENTITY(1,1) NOT NULL";
std::string numbered_lines(const std::string& table) {
  return "select d.*, d.line_id - f.first_line + 1 AS line_no from " + table +
         " d INNER JOIN (select 单号 AS doc, MIN(line_id) AS first_line from " + table +
         " GROUP BY 单号) f ON f.doc = d.单号 order by d.单号, d.line_id";
}

// The sum of a title's stock quantities, for the stock merge of step one.
const char* const kLibSum = "GY_LIBUP_SQLBATCH";
// The target's stored procedures that switch all its triggers off and on, sent as commands: a
// failure is the database's error, never passed over in silence.
const char* const kTriggersOff = "GY_DIS_TR";
const char* const kTriggersOn = "GY_EN_TR";

std::vector<CommandDef> commands() {
  return {
      {kLibSum, true,
       crlf({"CREATE FUNCTION lib_sum(@book_id int)", "RETURNS INT", "AS", "BEGIN", "DECLARE @libsum INT",
             "SET @libsum = 0", "SELECT @libsum = @libsum + 数量 FROM Stocks WHERE 书刊ID = @book_id",
             "RETURN @libsum", "END"})},
      {"QIM_TR_LOADMASTER_DEL", false,
       crlf({"CREATE TRIGGER TR_LOADMASTER_DEL ON PUR_LOADMASTER WITH ENCRYPTION", "AFTER DELETE ", "AS",
             "DECLARE @order_no VARCHAR(20);", "BEGIN", "  SET @order_no=(SELECT order_no FROM deleted);",
             "  DELETE FROM PUR_LOADDETAIL WHERE ORDER_NO=@ORDER_NO;",
             "  INSERT INTO sys_lognew(OP_TYPE,ORDER_NO,op_name,OP_DATE) "
             "VALUES('删除进货单据',@order_no,'操作员',getdate());",
             "END"})},
      // The breaks inside the two UPDATE statements are a carriage return, a second carriage
      // return and a line feed.
      {"QIM_TR_LOADMASTER_UP1", false,
       crlf({"CREATE TRIGGER TR_LOADMASTER_UP1 ON PUR_LOADMASTER WITH ENCRYPTION", "AFTER UPDATE ", "AS", "BEGIN",
             "  IF (UPDATE(ORDER_DATE))OR(UPDATE(MODE_ID)) ", "    BEGIN",
             "    UPDATE ARP_PAYDETAIL SET FSTR1=(SELECT MODE_ID FROM inserted) WHERE OUTNO=(SELECT \r",
             "ORDER_NO FROM inserted);",
             "    UPDATE ARP_PAYDETAIL SET FTIME1=(SELECT ORDER_DATE FROM inserted) WHERE OUTNO=(SELECT \r",
             "ORDER_NO FROM inserted);", "    END", "END"})},
      {kTriggersOff, false, {"exec dis_tr"}},
      {kTriggersOn, false, {"exec en_tr"}},
  };
}

// Step one creates lib_sum; on a source where an earlier step one created it already, the
// function is there to use and the merge goes on (the step has just emptied Stocks_bak and must
// fill it again). Any other failure ends the step.
const char* const kCreateLibSum = "create_lib_sum";
void create_lib_sum(ConverterDM& dm) {
  try {
    dm.command(kLibSum).execute();
  } catch (const data::DbError& creation) {
    data::Query& probe = dm.query(kSource);
    try {
      probe.close();
      probe.set_sql("SELECT dbo.lib_sum(0)");
      probe.open();
      probe.close();
    } catch (const data::DbError&) {
      throw creation;  // the function is not there: the creation's own error is the one to show
    }
  }
}

// Step one: title numbers keep their last six characters, document numbers their last sixteen,
// in every table that holds them (the purchase lines too, or they would no longer meet their
// headers and titles); the lines get a running number, from which the copy numbers them within
// their document; the stock rows merged into one row per title in Stocks_bak through a unique
// index that ignores later duplicates, each carrying its title's total quantity. A part's
// message says it is done only when its statements ran.
std::vector<Action> step_start() {
  std::vector<Action> a = {
      message("此步操作视源数据库数据量，可能需要大量时间，请耐心等待！"),
      exec_show(kSource, "UPDATE BookInfor SET 书刊ID=RIGHT(书刊ID,6)"),
      done_message("商品资料处理完毕！"),
      exec_show(kSource, "UPDATE Supplier SET 结算天数=1"),
      done_message("供应商资料处理完毕！"),
      exec_show(kSource, "UPDATE OrderPurchase SET 单号=RIGHT(单号,16)"),
      done_message("进/进退主表资料处理完毕！"),
      exec_show(kSource, "UPDATE OrderSale SET 单号=RIGHT(单号,16)"),
      done_message("销/销退主表资料处理完毕！"),
      exec_show(kSource, "UPDATE OrderDetail SET 单号=RIGHT(单号,16),书刊ID=RIGHT(书刊ID,6)"),
      exec_show(kSource, "UPDATE OrderDetailTemp SET 单号=RIGHT(单号,16),书刊ID=RIGHT(书刊ID,6)"),
      // Quiet: on a copy prepared before, the column is there already.
      exec_quiet(kSource, kNumberSaleLines),
      exec_quiet(kSource, kNumberPurchaseLines),
      done_message("进/销明细表资料处理完毕！"),
      exec_show(kSource, "UPDATE Stocks SET 单号=RIGHT(单号,16),书刊ID=RIGHT(书刊ID,6)"),
      done_message("库存资料处理完毕！"),
      exec_show(kSource, "SELECT TOP 1 * INTO Stocks_bak FROM Stocks"),
      exec_show(kSource, "TRUNCATE TABLE Stocks_bak"),
      exec_show(kSource, "CREATE UNIQUE INDEX myindex ON Stocks_bak(书刊ID) WITH IGNORE_DUP_KEY ON [PRIMARY]"),
      custom(kCreateLibSum),
      done_message("库存合并准备工作已就绪！"),
      exec_show(kSource,
                "INSERT INTO Stocks_bak(单号,书刊ID,定价,单价,成本单价,折扣,数量,仓库ID,入库时间) "
                "SELECT 单号,书刊ID,定价,单价,成本单价,折扣,dbo.lib_sum(书刊ID),仓库ID,入库时间 FROM Stocks ORDER BY 书刊ID"),
      done_message("库存资料合并处理完毕！"),
      message("请手动完成上面说明文本框中的第三步和第四步操作，以完成源数据库和目标数据库的初始化！"),
  };
  return a;
}

const std::vector<std::string> kMemberFlags = {
    "UPDATE bas_bookinfo SET USEMEM_DISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_UPDISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_JIFEN=1",
};

// Step four: the purchase table's two triggers, then every title open to member prices.
std::vector<Action> step_op() {
  std::vector<Action> a = {command("QIM_TR_LOADMASTER_DEL"), command("QIM_TR_LOADMASTER_UP1")};
  for (auto& s : statements(Helper::ExecShow, kTarget, kMemberFlags)) a.push_back(s);
  a.push_back(message("操作成功！"));
  return a;
}

// Step five: with the triggers off, store 'N1', warehouse 1 and the flags on every table,
// document types by the sign of the amount, stock discounts cut to two decimals.
std::vector<Action> step_end() {
  std::vector<Action> a = {command(kTriggersOff)};
  auto add = [&](std::initializer_list<const char*> list, const char* done) {
    for (const char* s : list) a.push_back(exec_show(kTarget, s));
    if (done) a.push_back(message(done));
  };
  add({"UPDATE bas_bookinfo SET store_no='N1',trans_flag='1',allowuse=1,ismainbook=0,sts=0"}, "商品资料更新完成！");
  add({"UPDATE bas_provide SET allowuse=1,store_no='N1',trans_flag='1',sts=0"}, "供应商资料更新完成！");
  add({"UPDATE bas_client SET allowuse=1,store_no='N1',trans_flag='1',sts=0"}, "客户资料更新完成！");
  add({"UPDATE inv_libup SET LIB_NO=1,store_no='N1',trans_flag='1',sts=0"}, "库存资料更新完成！");
  add({"UPDATE pur_loadmaster SET lib_no=1,store_no='N1',sts=0,trans_flag='1',is_rate=0",
       "UPDATE pur_loaddetail SET lib_no=1", "UPDATE pur_loadmaster SET money_m=0 WHERE money_m IS NULL",
       "UPDATE pur_loadmaster SET ctype='L' WHERE money_m>=0", "UPDATE pur_loadmaster SET ctype='R' WHERE money_m<0"},
      "进/进退单据更新完成！");
  add({"UPDATE sal_sellmaster SET lib_no=1,store_no='N1',sts=0,trans_flag='1',is_rate=0",
       "UPDATE sal_selldetail SET sts=0,lib_no=1", "UPDATE sal_sellmaster SET money_m=0 WHERE money_m IS NULL",
       "UPDATE sal_sellmaster SET ctype='L' WHERE money_m>=0", "UPDATE sal_sellmaster SET ctype='R' WHERE money_m<0"},
      "销/销退单据更新完成！");
  add({"UPDATE inv_libup SET discount=FLOOR((discount+0.001)*100)", "UPDATE inv_libup SET discount=discount/100"},
      nullptr);
  for (auto& s : statements(Helper::ExecShow, kTarget, kMemberFlags)) a.push_back(s);
  a.push_back(message("库存折扣更新完成！"));
  a.push_back(message("所有更新值操作完成！"));
  return a;
}

// Customers and suppliers share their lines but for the first three.
std::vector<std::string> partner_mappings(const std::string& id, const std::string& name, const std::string& cls) {
  return {"CLIENT_NO=" + id, "NAME=" + name, "CLASS=" + cls, "PHONE=电话1", "FAX=传真", "POSTCODE=邮政编码",
          "ADDRESS=地址", "CONTACT=联系人1", "EMAIL=电子邮件", "WEB=联系人2", "REMARK=备注", "FST_MONEY=期初余额",
          "BANK_NAME=开户行", "BANK_NO=帐号", "TAX_NO=税号", "BUILD_DATE=修改时间", "FF_MAN=电话2", "STS=结算天数",
          "STS_TIME=修改时间", "STORE_NO=结算天数", "TRANS_FLAG=结算天数", "TRANS_TIME=修改时间",
          "ALLOWUSE=结算天数", "FFLOAT1=余额", "LASTUPTIME=修改时间"};
}

// Flag fields (STORE_NO, TRANS_FLAG, ALLOWUSE, ISMAINBOOK, STS, LIB_NO, CTYPE, IS_RATE) are filled
// from an unrelated column and set by step five.
std::vector<JobDef> jobs() {
  return {
      {1, "select * from bookinfor order by 书刊ID", "BAS_BOOKINFO",
       {"BOOK_ID=书刊ID", "ISBN=条码", "SELF_NO=书号", "BOOK_NAME=书名", "PUBLISH=出版社", "PACK=包装",
        "BUSI_CLASS=自定类别", "PRICE=定价", "PUBLISH_DATE=出版日期", "PAGE_WORD=字数", "BOOK_SET=装帧",
        "AUTHOR=作者", "BOOK_SIZE=开本", "PAPER_COUNT=印张", "PRINT_COUNT=印次", "REMARK=备注", "STORE_NO=包装",
        "TRANS_FLAG=包装", "TRANS_TIME=修改时间", "IN_PRICE=预定进扣", "ALLOWUSE=包装", "LIB_LOW=库存报警",
        "ISMAINBOOK=包装", "ISBN_CLASS=ISBN类别", "GOODS_CLASS=书刊分类", "STS_TIME=修改时间", "STS=包装",
        "SELL_PRICE=确定零扣", "SELL_DISCOUNT=预定销扣", "DISTRIB_DISCOUNT=最低销扣", "BUILD_TIME=修改时间"},
       {}, {}, {{"BookInfor"}}},
      {2, "select * from guest", "BAS_CLIENT", partner_mappings("客户ID", "客户名称", "客户类别"), {}, {},
       {{"guest"}}},
      {3, "select * from Supplier", "BAS_PROVIDE", partner_mappings("供应商ID", "供应商名称", "供应商类别"), {}, {},
       {{"Supplier"}}},
      // The warehouse and the state are small numbers: they come from the stock row's warehouse,
      // not from the title number, which passes their range from title 32768 on and would stop
      // the job there. Step five sets both. Stocks_bak holds step one's merge, one row per title.
      // Stocks_bak is built by step one from Stocks: Stocks is the table the rows come from.
      {12, "select * from stocks_bak order by 书刊ID", "INV_LIBUP",
       {"BOOK_ID=书刊ID", "LIB_NO=仓库ID", "LIB=数量", "STORE_NO=书刊ID", "STS=仓库ID", "STS_TIME=入库时间",
        "TRANS_FLAG=书刊ID", "TRANS_TIME=入库时间", "DISCOUNT=折扣"},
       {}, {},
       reconcile::merged_feed({{"Stocks"}, {"Stocks_bak"}}, "书刊ID",
                              "第一步合并到 Stocks_bak：每种图书一行，数量合计，其余取第一行")},
      {4, "select * from OrderPurchase", "PUR_LOADMASTER",
       {"ORDER_NO=单号", "CLIENT_ID=供应商ID", "LIB_NO=差错情况", "ORDER_DATE=日期", "REMARK=总件数",
        "BOOK_SUM=总数量", "MONEY_M=总码洋", "MONEY_S=总实洋", "REC_NUM=品种数量", "STORE_NO=差错情况",
        "STS=差错情况", "STS_TIME=修改时间", "TRANS_FLAG=差错情况", "TRANS_TIME=修改时间", "NOTPAY=未结",
        "PAID=现结", "CTYPE=差错情况", "LASTUPTIME=修改时间", "IS_RATE=差错情况"},
       {}, {}, {{"OrderPurchase"}}},
      {8, "select * from OrderSale", "SAL_SELLMASTER",
       {"ORDER_NO=单号", "CLIENT_ID=客户ID", "LIB_NO=差错情况", "ORDER_DATE=日期", "REMARK=总件数",
        "BOOK_SUM=总数量", "MONEY_M=总码洋", "MONEY_S=总实洋", "REC_NUM=品种数量", "STORE_NO=差错情况",
        "STS=差错情况", "STS_TIME=修改时间", "TRANS_FLAG=差错情况", "TRANS_TIME=修改时间", "POS_PAY=现金",
        "POS_CHANGE=找赎", "NOTPAY=未结", "MEMBER_ID=会员卡号", "PAID=现结", "CTYPE=差错情况",
        "LASTUPTIME=修改时间", "IS_RATE=差错情况"},
       {}, {}, {{"OrderSale"}}},
      {5, numbered_lines("OrderDetailTemp"), "PUR_LOADDETAIL",
       {"ORDER_NO=单号", "SEQ_NO=line_no", "BOOK_ID=书刊ID", "NUMBER=数量", "DISCOUNT=折扣", "PACK=包装数量",
        "LIB_NO=包装数量", "FFLOAT1=单价", "FFLOAT2=成本单价", "FFLOAT3=未结", "FFLOAT4=现结", "PRICE=定价"},
       {}, {}, {{"OrderDetailTemp"}}},
      {9, numbered_lines("OrderDetail"), "SAL_SELLDETAIL",
       {"ORDER_NO=单号", "SEQ_NO=line_no", "BOOK_ID=书刊ID", "NUMBER=数量", "DISCOUNT=折扣", "PACK=包装数量",
        "STS=包装数量", "LIB_NO=包装数量", "FFLOAT1=单价", "FFLOAT2=成本单价", "PRICE=定价"},
       {}, {}, {{"OrderDetail"}}},
  };
}

std::vector<BoxJobs> execute_order() {
  return {
      {"cbxbas_bookinfo", {{1, "图书资料ok"}}},
      {"cbxbas_client", {{2, "客户资料ok"}}},
      {"cbxbas_provide", {{3, "供应商资料ok"}}},
      {"cbxInv_libup", {{12, "库存资料ok"}}},
      {"cbxpur_loadmaster", {{4, "进货进退主表资料ok"}}},
      {"cbxsal_sellmaster", {{8, "销售销退主表资料ok"}}},
      {"cbxpur_loaddetail", {{5, "进货进退明细表资料ok"}}},
      {"cbxsal_selldetail", {{9, "销售销退明细表资料ok"}}},
  };
}

}  // namespace

void add_gy_data(ConverterDefinition& d) {
  d.commands = commands();
  d.mode = data::BatchMode::Append;
  d.abort_switches = true;
  d.jobs = jobs();
  d.execute_order = execute_order();

  d.steps["btnStart"] = step_start();
  // Step 1 works on the source only: nothing of the target is cleared, nothing is asked.
  d.clearing_step.clear();
  d.steps["btnTR_Close"] = {command(kTriggersOff), message("屏蔽触发器操作成功！")};
  d.steps["btnOP"] = step_op();
  d.steps["btnEnd"] = step_end();
  d.steps["btnTR_Open"] = {command(kTriggersOn), message("恢复触发器操作成功！")};
  d.custom[kCreateLibSum] = create_lib_sum;
}

}  // namespace bm::converters
