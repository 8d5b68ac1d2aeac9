#include "converters/lj/lj_data.h"

#include "converters/importer_steps.h"
#include "converters/retail_customer.h"
#include "migrate/trigger_lists.h"

namespace bm::converters {

namespace {

const char* const kSource = "btQry_Temp_S";
const char* const kTarget = "btQry_Temp_D";
const char* const kTriggers = "btQryLJ";

// Step 1, first half, on the LJ database itself: percentages to fractions (only values above 1,
// so a second run divides nothing twice).
const std::vector<std::string> kPrepareSource = {
    "UPDATE lj_bookmain SET sale_discount=sale_discount/100 WHERE sale_discount>1",
    "UPDATE lj_bookmain SET retail_discount=retail_discount/100 WHERE retail_discount>1",
    "UPDATE lj_bookmain SET leaguer_discount=leaguer_discount/100 WHERE leaguer_discount>1",
};

// Step 1, second half: the tables an LJ shop fills, and those it leaves empty.
const std::vector<std::string> kClearTarget = {
    "DELETE FROM bas_bookinfo",   "DELETE FROM bas_client",     "DELETE FROM bas_provide",
    "DELETE FROM bas_member",     "DELETE FROM inv_libup",      "DELETE FROM pur_loadmaster",
    "DELETE FROM pur_loaddetail", "DELETE FROM sal_sellmaster", "DELETE FROM sal_selldetail",
};

// The temporary insert triggers that fill defaults while the rows arrive. Step 1 creates them in
// this order, step 4 drops them; the trigger lists leave them alone, so they stay active during
// the copy. Customers and suppliers get no store number; stock gets warehouse 1.
const std::vector<CommandDef> kTemporaryTriggers = {
    {"QIM_BOOK_ALLOW1",
     false,
     {"CREATE TRIGGER BOOK_ALLOW1 FOR BAS_BOOKINFO", "ACTIVE BEFORE INSERT POSITION 0", "AS", "BEGIN",
      "  NEW.ALLOWUSE = 1;", "  NEW.ISMAINBOOK = 0;", "  NEW.STS = '0';", "  NEW.IN_PRICE = 0.65;",
      "  NEW.STORE_NO = 'N1';", "END"}},
    {"QIM_BAS_CLIENT1",
     false,
     {"CREATE TRIGGER BAS_CLIENT1 FOR BAS_CLIENT", "ACTIVE BEFORE INSERT POSITION 0", "AS", "BEGIN",
      "  NEW.STS = '0';", "  NEW.ALLOWUSE = 1;", "  NEW.STS_TIME = 'NOW';", "  NEW.TRANS_FLAG = '1';",
      "  NEW.TRANS_TIME = 'NOW';", "END"}},
    {"QIM_BAS_PROVIDE1",
     false,
     {"CREATE TRIGGER BAS_PROVIDE1 FOR BAS_PROVIDE", "ACTIVE BEFORE INSERT POSITION 0", "AS", "BEGIN",
      "  NEW.STS = '0';", "  NEW.ALLOWUSE = 1;", "  NEW.STS_TIME = 'NOW';", "  NEW.TRANS_FLAG = '1';",
      "  NEW.TRANS_TIME = 'NOW';", "END"}},
    {"QIM_INV_LIBUP",
     false,
     {"CREATE TRIGGER INV_LIBUP1 FOR INV_LIBUP", "ACTIVE BEFORE INSERT POSITION 0", "AS", "BEGIN",
      "  NEW.STS = '0';", "  NEW.STS_TIME = 'NOW';", "  NEW.TRANS_FLAG = '1';", "  NEW.TRANS_TIME = 'NOW';",
      "  NEW.LIB_NO = 1;", "  NEW.STORE_NO = 'N1';", "END"}},
};

// Step 4: the temporary triggers dropped, stock discounts cut to two places, every book open to
// member prices.
const std::vector<std::string> kFixValues = {
    "DROP TRIGGER BOOK_ALLOW1",
    "DROP TRIGGER BAS_CLIENT1",
    "DROP TRIGGER BAS_PROVIDE1",
    "DROP TRIGGER INV_LIBUP1",
    "UPDATE inv_libup SET discount=FLOOR((discount+0.001)*100)",
    "UPDATE inv_libup SET discount=discount/100",
    "UPDATE bas_bookinfo SET USEMEM_DISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_UPDISCOUNT=1",
    "UPDATE bas_bookinfo SET USEMEM_JIFEN=1",
};

std::vector<JobDef> jobs() {
  return {
      // The leaguer discount is scaled in the source but not copied; the leaguer price is.
      {1, "select * from lj_bookmain order by book_num", "BAS_BOOKINFO",
       {"book_id=book_num", "isbn=isbn", "book_name=book_name", "publish=press_name", "price=price",
        "publish_date=print_date", "author=author", "client_id=client_code", "goods_class=business_catalog",
        "sell_discount=sale_discount", "retail_price=retail_discount", "ffloat1=leaguer_price"},
       {}, {}, {{"lj_bookmain"}}},
      // Branches, individuals and dealers are customers; a partner of any other type is neither.
      {2, "select * from lj_book_client where client_type in ('分店','个人','销售商')", "BAS_CLIENT",
       {"client_no=client_num", "name=client_name", "phone=tel1", "fax=fax", "address=address", "contact=linkman",
        "email=e_mail", "web=discount_level", "fst_money=initial_money", "bank_no=bank", "salesman=linkman",
        "build_date=record_date"},
       {}, {}, {{"lj_book_client"}, {}, "条件 client_type in ('分店','个人','销售商')：只读客户"}},
      {3, "select * from lj_book_client where client_type='供货商'", "BAS_PROVIDE",
       {"client_no=client_num", "name=client_name", "phone=tel1", "fax=fax", "address=address", "contact=linkman",
        "salesman=linkman", "email=e_mail", "fst_money=initial_money", "bank_no=bank", "build_date=record_date"},
       {}, {}, {{"lj_book_client"}, {}, "条件 client_type='供货商'：只读供货商"}},
  };
}

std::vector<Action> step_start(ConverterDefinition& d) {
  std::vector<Action> a = statements(Helper::ExecShow, kSource, kPrepareSource);
  a.push_back(message("源数据库初始化完成！"));
  // The clearing deletes every customer: the target's own retail customer is kept first.
  a.push_back(save_retail_customer_action(d, kTarget));
  for (auto& s : statements(Helper::ExecShow, kTarget, kClearTarget)) a.push_back(s);
  // Unguarded: a trigger left over from an earlier step 1 ends the step here.
  for (const auto& t : kTemporaryTriggers) a.push_back(command(t.name));
  a.push_back(message("目标数据库初始化完成！"));
  return a;
}

std::vector<Action> step_end(ConverterDefinition& d) {
  std::vector<Action> a = statements(Helper::ExecShow, kTarget, kFixValues);
  // Step 1 deleted every customer, the retail customer '1' too: it comes back as it was.
  a.push_back(restore_retail_customer_action(d, kTarget));
  a.push_back(message("更新值操作完成！"));
  return a;
}

}  // namespace

void add_lj_data(ConverterDefinition& d) {
  d.commands = kTemporaryTriggers;
  d.mode = data::BatchMode::Append;
  d.abort_switches = true;
  d.jobs = jobs();
  d.execute_order = {
      {"cbxbas_bookinfo", {{1, "图书资料ok"}}},
      {"cbxbas_client", {{2, "客户资料ok"}}},
      {"cbxbas_provide", {{3, "供应商资料ok"}}},
  };

  d.steps["btnStart"] = step_start(d);
  // The converter copies of the standard edition's trigger lists (no TR_LOADDETAIL_DEL1).
  d.steps["btnTR_Close"] =
      steps::statements_then(Helper::ExecShow, kTriggers, migrate::converter_trigger_switch_off_list(), "屏蔽操作成功！");
  d.steps["btnEnd"] = step_end(d);
  d.steps["btnTR_Open"] =
      steps::statements_then(Helper::ExecShow, kTriggers, migrate::converter_trigger_restore_list(), "还原操作成功！");
}

}  // namespace bm::converters
