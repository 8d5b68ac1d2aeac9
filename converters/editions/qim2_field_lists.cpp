/*
 * Holds the column lists that the QIM2 data module turns into mapping lines for fourteen of its
 * jobs, and same_name_lines, which makes each list into dest=src lines with the same column on
 * both sides. A list shared by two jobs changes both of them. Some columns are left out of a list,
 * such as IS_RATE on the tables that have temporary triggers; the steps set those instead.
 */
#include "converters/editions/qim2_field_lists.h"

namespace bm::converters::qim2 {

// This list is for job 1 (BAS_BOOKINFO). USEMEM_DISCOUNT, USEMEM_UPDISCOUNT and USEMEM_JIFEN are
// absent because step 4 sets all three to 1 on every row.
const std::vector<std::string> kBookFields = {
    "BOOK_ID",      "ISBN",        "SELF_NO",        "BOOK_NAME",     "PUBLISH",       "PACK",
    "BUSI_CLASS",   "PRICE",       "PUBLISH_DATE",   "PAGE_WORD",     "ISSUE_NO",      "ISSUESEQ_NO",
    "BOOK_SET",     "AUTHOR",      "PUB_TIME",       "BOOK_SIZE",     "PRINT_TIME",    "PAPER_COUNT",
    "PRINT_COUNT",  "MEDIA",       "REMARK",         "STORE_NO",      "TRANS_FLAG",    "TRANS_TIME",
    "NAME_JP",      "IN_PRICE",    "FST_LIB",        "CLIENT_ID",     "ALLOWUSE",      "OPERATOR_NAME",
    "LIB_LOW",      "LIB_HIGH",    "ISMAINBOOK",     "ISBN_CLASS",    "COVER",         "GOODS_CLASS",
    "STS_TIME",     "STS",         "SPEC_MODEL",     "RETAIL_PRICE",  "SELL_PRICE",    "SPEC_PRICE",
    "SELL_DISCOUNT", "DISTRIB_DISCOUNT", "BUILD_TIME", "FSTR1",       "FSTR2",         "FSTR3",
    "FINT1",        "FINT2",       "FINT3",          "FINT4",         "FFLOAT1",       "FFLOAT2",
    "FFLOAT3",      "FFLOAT4",     "FFLOAT5",        "FFLOAT6",       "FTIME1",        "FTIME2",
    "LASTUPTIME",   "TRANFLAG",    "STORE_NO1",
};

// This list is for job 2 (BAS_CLIENT). The clearing empties the target's customers first, so these
// rows are the only customers afterwards.
const std::vector<std::string> kClientFields = {
    "CLIENT_NO", "NAME",      "CLASS",      "AREACODE",     "PHONE",     "FAX",        "POSTCODE",
    "ADDRESS",   "CONTACT",   "EMAIL",      "WEB",          "REMARK",    "FST_MONEY",  "BANK",
    "BANK_NAME", "BANK_NO",   "TAX_NO",     "SALESMAN",     "BUILD_DATE", "FF_MAN",    "STS",
    "STS_TIME",  "STORE_NO",  "TRANS_FLAG", "TRANS_TIME",   "NAME_JP",   "ALLOWUSE",   "DEF_DISCOUNT",
    "ARR_PLACE", "AREANAME",  "COMPACT_NO", "FSTR1",        "FSTR2",     "FSTR3",      "FINT1",
    "FINT2",     "FINT3",     "FINT4",      "FFLOAT1",      "FFLOAT2",   "FFLOAT3",    "FFLOAT4",
    "FTIME1",    "FTIME2",    "LASTUPTIME", "TRANFLAG",     "STORE_NO1",
};

// This list is for job 4 (PUR_LOADMASTER). IS_RATE is listed, so it keeps the source's value: this
// table has no temporary trigger.
const std::vector<std::string> kLoadMasterFields = {
    "ORDER_NO",  "CLIENT_ID", "LIB_NO",     "ORDER_DATE", "MODE_ID",   "OTHER_FEE", "RATE",
    "TO_DATE",   "DISCOUNT",  "RESP_NO",    "REMARK",     "BOOK_SUM",  "MONEY_M",   "MONEY_S",
    "MONEY_NO",  "REC_NUM",   "PRINT_NUM",  "OPERATOR",   "STORE_NO",  "STS",       "STS_TIME",
    "TRANS_FLAG", "TRANS_TIME", "NOTPAY",   "ACCOUNTNO",  "PURNO",     "PAID",      "CTYPE",
    "FSTR1",     "FSTR2",     "FSTR3",      "FINT1",      "FINT2",     "FINT3",     "FINT4",
    "FFLOAT1",   "FFLOAT2",   "FFLOAT3",    "FFLOAT4",    "FTIME1",    "FTIME2",    "LASTUPTIME",
    "TRANFLAG",  "STORE_NO1", "IS_RATE",
};

// This list is for job 8 (SAL_SELLMASTER). It is the load-master list plus POS_PAY, POS_CHANGE and
// MEMBER_ID, and it likewise copies IS_RATE from the source.
const std::vector<std::string> kSellMasterFields = {
    "ORDER_NO",  "CLIENT_ID", "LIB_NO",     "ORDER_DATE", "MODE_ID",   "OTHER_FEE",  "RATE",
    "TO_DATE",   "DISCOUNT",  "RESP_NO",    "REMARK",     "BOOK_SUM",  "MONEY_M",    "MONEY_S",
    "MONEY_NO",  "REC_NUM",   "PRINT_NUM",  "OPERATOR",   "STORE_NO",  "STS",        "STS_TIME",
    "TRANS_FLAG", "TRANS_TIME", "POS_PAY",  "POS_CHANGE", "NOTPAY",    "ACCOUNTNO",  "PURNO",
    "MEMBER_ID", "PAID",      "CTYPE",      "FSTR1",      "FSTR2",     "FSTR3",      "FINT1",
    "FINT2",     "FINT3",     "FINT4",      "FFLOAT1",    "FFLOAT2",   "FFLOAT3",    "FFLOAT4",
    "FTIME1",    "FTIME2",    "LASTUPTIME", "TRANFLAG",   "STORE_NO1", "IS_RATE",
};

// Both job 6 (PUR_ORDERMASTER) and job 10 (SAL_ORDERMASTER) use this list, so a column added here
// must exist in both tables. It has no IS_RATE, which the temporary triggers set to 0.
const std::vector<std::string> kOrderMasterFields = {
    "ORDER_NO",  "CLIENT_ID", "ORDER_DATE", "MODE_ID",    "OTHER_FEE", "RATE",      "TO_DATE",
    "DISCOUNT",  "RESP_NO",   "REMARK",     "BOOK_SUM",   "MONEY_M",   "MONEY_S",   "MONEY_NO",
    "REC_NUM",   "PRINT_NUM", "OPERATOR",   "STORE_NO",   "STS",       "STS_TIME",  "TRANS_FLAG",
    "TRANS_TIME", "ACCOUNTNO", "FSTR1",     "FSTR2",      "FSTR3",     "FINT1",     "FINT2",
    "FINT3",     "FINT4",     "FFLOAT1",    "FFLOAT2",    "FFLOAT3",   "FFLOAT4",   "FTIME1",
    "FTIME2",    "LASTUPTIME", "TRANFLAG",  "STORE_NO1",
};

// This list is for job 7 (PUR_ORDERDETAIL). It differs from the sales order lines by LIB_POSITION
// and INQTY.
const std::vector<std::string> kPurOrderLineFields = {
    "ORDER_NO", "SEQ_NO",  "BOOK_ID", "NUMBER",  "DISCOUNT", "PACK",        "LIB_POSITION",
    "INQTY",    "FSTR1",   "FSTR2",   "FSTR3",   "FINT1",    "FINT2",       "FINT3",
    "FINT4",    "FFLOAT1", "FFLOAT2", "FFLOAT3", "FFLOAT4",  "FTIME1",      "FTIME2",
    "ORDER_DATED", "LASTUPTIME", "TRANFLAG", "STORE_NO1", "PRICE",
};

// This list is for job 11 (SAL_ORDERDETAIL). It carries EXCH_RATE, OUTQTY and DREMARK where the
// purchase order lines carry LIB_POSITION and INQTY.
const std::vector<std::string> kSalOrderLineFields = {
    "ORDER_NO", "SEQ_NO",  "BOOK_ID", "NUMBER",  "DISCOUNT", "PACK",        "EXCH_RATE",
    "OUTQTY",   "FSTR1",   "FSTR2",   "FSTR3",   "FINT1",    "FINT2",       "FINT3",
    "FINT4",    "FFLOAT1", "FFLOAT2", "FFLOAT3", "FFLOAT4",  "FTIME1",      "FTIME2",
    "ORDER_DATED", "DREMARK", "LASTUPTIME", "TRANFLAG", "STORE_NO1", "PRICE",
};

// This list is for job 13 (INV_CHECK). It has no IS_RATE, so that column comes from the INV_CHECK1
// trigger as 0.
const std::vector<std::string> kCheckFields = {
    "ORDER_NO",  "ORDER_DATE", "INSERTDATE", "INVDATE",   "STORE_NO",  "LIB_NO",    "OPERATOR",
    "BILLER",    "STS",        "STS_TIME",   "TRANS_FLAG", "TRANS_TIME", "REMARK",  "INVFLAG",
    "BOOK_SUM",  "MONEY_M",    "MONEY_S",    "REC_NUM",   "CLIENT_ID", "NAME",      "ACCOUNTNO",
    "AREANAME",  "FSTR1",      "FSTR2",      "FSTR3",     "FINT1",     "FINT2",     "FINT3",
    "FINT4",     "FFLOAT1",    "FFLOAT2",    "FFLOAT3",   "FFLOAT4",   "FTIME1",    "FTIME2",
    "LASTUPTIME", "TRANFLAG",  "STORE_NO1",
};

// This list is for job 35 (INV_CHECKDETAIL1). IDENC is listed, so the copied rows keep the
// source's keys.
const std::vector<std::string> kCheckLine1Fields = {
    "ORDER_NO", "IDENC",    "INVQTY",  "NUMBER",  "DIFFQTY", "RATE",    "SEQ_NO",
    "BOOK_ID",  "LIB_POSITION", "INVFLAG", "DISCOUNT", "FSTR1", "FSTR2", "FSTR3",
    "FINT1",    "FINT2",    "FINT3",   "FINT4",   "FFLOAT1", "FFLOAT2", "FFLOAT3",
    "FFLOAT4",  "FTIME1",   "FTIME2",  "ORDER_DATED", "PRICE",   "LIB_NO",  "LASTUPTIME",
    "TRANFLAG", "STORE_NO1",
};

// Both job 15 (ARP_PAY) and job 17 (ARP_RECE) use this list. Neither carries IS_RATE, which is set
// by the ARP_PAY1 and ARP_RECE1 triggers.
const std::vector<std::string> kBillFields = {
    "BILLNO",    "BILLDATE",  "BILLTYPE",   "INVOICENO",  "AMOUNT",     "TERMS",     "CHECKFLAG",
    "CHECKER",   "CHECKDATE", "BILLER",     "OPERATOR",   "REBILLNO",   "STATUS",    "REMARK",
    "INSERTDATE", "UPDATEDATE", "UPDATEMAN", "MONEY_ID",  "REC_NUM",    "MONEY_M",   "TRANS_FLAG",
    "TRANS_TIME", "CUSTNO",   "FSTR1",      "FSTR2",      "FSTR3",      "FINT1",     "FINT2",
    "FINT3",     "FINT4",     "FFLOAT1",    "FFLOAT2",    "FFLOAT3",    "FFLOAT4",   "FTIME1",
    "FTIME2",    "LASTUPTIME", "TRANFLAG",  "STORE_NO1",
};

// This list is for job 31 (INV_EXCHMASTER). It omits IS_RATE for the INV_EXCHMASTER1 trigger to
// fill.
const std::vector<std::string> kExchMasterFields = {
    "ORDER_NO",  "CLIENT_ID", "INLIB_NO",   "OUTLIB_NO",  "ORDER_DATE", "MODE_ID",   "OTHER_FEE",
    "RATE",      "TO_DATE",   "DISCOUNT",   "RESP_NO",    "REMARK",     "BOOK_SUM",  "MONEY_M",
    "MONEY_S",   "MONEY_NO",  "REC_NUM",    "PRINT_NUM",  "OPERATOR",   "STORE_NO",  "STS",
    "STS_TIME",  "TRANS_FLAG", "TRANS_TIME", "POS_PAY",   "POS_CHANGE", "NOTPAY",    "ACCOUNTNO",
    "PURNO",     "MEMBER_ID", "PAID",       "CTYPE",      "FSTR1",      "FSTR2",     "FSTR3",
    "FINT1",     "FINT2",     "FINT3",      "FINT4",      "FFLOAT1",    "FFLOAT2",   "FFLOAT3",
    "FFLOAT4",   "FTIME1",    "FTIME2",     "NAME",       "LASTUPTIME", "TRANFLAG",  "STORE_NO1",
};

// This list is for job 34, which reads the OUT_SAL_HIREDETAIL view and writes SAL_HIREDETAIL.
// Every name here must exist in both the view and the table.
const std::vector<std::string> kHireLineFields = {
    "ORDER_NO", "SEQ_NO",   "BOOK_ID",  "NUMBER",  "DISCOUNT", "PACK",    "STS",
    "STS_TIME", "LIB_NO",   "LIB_POSITION", "COST", "MONEY_SS", "YAJIN",  "FSTR1",
    "FSTR2",    "FSTR3",    "FINT1",    "FINT2",   "FINT3",    "FINT4",   "FFLOAT1",
    "FFLOAT2",  "FFLOAT3",  "FFLOAT4",  "FTIME1",  "FTIME2",   "ORDER_DATED", "LASTUPTIME",
    "TRANFLAG", "STORE_NO1", "PRICE",
};

// Pairs each column with itself in order. For example, {"BOOK_ID", "ISBN"} gives
// {"BOOK_ID=BOOK_ID", "ISBN=ISBN"}, and an empty list gives no lines. Every line has the dest=src
// form that the definition check requires.
std::vector<std::string> same_name_lines(const std::vector<std::string>& fields) {
  std::vector<std::string> lines;
  // Reserves one line per field, so the loop never reallocates.
  lines.reserve(fields.size());
  for (const auto& f : fields) lines.push_back(f + "=" + f);
  return lines;
}

}  // namespace bm::converters::qim2
