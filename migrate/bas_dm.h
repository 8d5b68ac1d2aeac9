// The standard-edition data module: the source and target connections of the main window, the
// copy jobs of the whole-shop copy, the trigger lists and the maintenance operations. Every
// operation reports through the message port; an error it does not handle itself is thrown and
// the caller shows it in the standard error box (data::run_step).
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "data/batch_move.h"
#include "data/connection.h"
#include "data/message_port.h"
#include "data/query.h"
#include "data/stored_proc.h"
#include "data/table.h"
#include "data/value.h"
#include "reconcile/ledger.h"
#include "reconcile/report.h"
#include "migrate/trigger_state.h"
#include "workflow/copy_step.h"

namespace bm::migrate {

// The caption of step 4, which switches the target's triggers on again.
inline constexpr const char* kRestoreTriggersCaption = "第四步 还原触发器";

// The date range of a re-apply, from the maintenance tab's pickers: each date with its own time.
struct DateRange {
  data::Timestamp from, to;
};
DateRange reapply_range(const data::Date& start_date, const data::Time& start_time,
                        const data::Date& end_date, const data::Time& end_time);
// The pickers as the tab starts: 2001/06/10 00:00:00 to today 23:59:59.
DateRange initial_reapply_range(const data::Date& today);

class TBAS_DMFrm {
 public:
  explicit TBAS_DMFrm(data::MessagePort& port);

  struct Job {
    Job(int n, data::Connection& source, data::Connection& target, const std::string& sql,
        const std::string& table);
    data::Query btQuery;
    data::Table table;
    data::BatchMove move;
  };

  data::MessagePort& port;
  data::Connection QIMS;  // the source
  data::Connection QIMD;  // the target
  data::Query btQryBZB, Query1, btQryTemp, btQryTemp1, btQryTemp2, btQryCalLib;
  data::StoredProc SPReCallibPur, SPReCallibSal;
  std::string connection_path;  // the path most recently taken from a field of the main window
  // Where the reconciliation reports are written; the working folder when empty.
  std::string report_dir;
  // What the copy jobs did since the source was connected (step three and "执 行").
  reconcile::Ledger ledger;

  Job& job(int number);  // BatchMove<number>

  // The connect buttons of the main window: "源数据库ok" / "源连接失败", and for the target
  // "目标数据库ok" / "目标连接失败". True when connected.
  bool ConnectSource(const std::string& path);
  bool ConnectTarget(const std::string& path);

  // The copy tab, step by step. Every step refuses (standard error box) when source and target
  // are one database.
  // Step 1. Refuses (standard error box) a target whose rows in the tables the copy writes it would
  // not remove (`ticked`: the boxes "执 行" will copy, null for every box), and asks before it
  // deletes titles or customers that a new database does not ship; also empties what a copy step
  // killed half-way had written. False when it did not clear.
  bool ClearTarget(const std::set<std::string>* ticked = nullptr);
  void CloseTriggers();                                   // step 2
  void CopySystemTables(bool all_system_info);            // step 3 (cbxsys_all)
  // "执 行" (check box names), then the reconciliation report, also when a job stopped it.
  void CopyTickedTables(const std::set<std::string>& ticked);
  // The reconciliation report of the jobs in the ledger, written and handed to the port.
  // `press`: the press whose jobs just ran (ReportInput::press); 0 counts every source table.
  reconcile::Report ReportCopy(uint64_t press = 0);
  void OpenTriggers();                                    // step 4
  void RepairCounters();                                  // step 5

  // The maintenance tab.
  bool CreateStockProcedures();  // false when a procedure could not be created
  void DropStockProcedures();
  void ReCalProvider();
  void ReCalProviderOfBook(const std::string& book_id);
  // Re-apply purchase or sale lines dated within [from, to] to the stock. Lines without a book or
  // warehouse number are left out and counted.
  // False when a call failed ("网络繁忙，请稍后再试") and the re-apply stopped; the lines left out
  // are added to rows_left_out.
  bool ReapplyPurchases(const data::Timestamp& from, const data::Timestamp& to);
  bool ReapplySales(const data::Timestamp& from, const data::Timestamp& to);
  int64_t rows_left_out = 0;
  // Step 2 has switched the target's triggers off (or begun to) and step 4 has not switched them
  // on again since: a stop or a failure in between says so.
  TriggerState triggers{kRestoreTriggersCaption};

 private:
  bool distinct_databases();  // false (and the error box) when source and target are one
  // Rows in the tables the copy writes that step 1 leaves, and rows step 1 deletes that a new
  // database does not ship; tables an interrupted copy step wrote are emptied and count in neither.
  struct TargetRows;
  TargetRows target_rows(const std::set<std::string>* ticked, const std::vector<std::string>& interrupted);
  workflow::StepJob step_job(int number, const char* message, const char* caption = nullptr);
  workflow::CopyStep copy_step();
  void run_job(int number, const char* message, const char* caption = nullptr);
  void run_list(const std::vector<std::string>& statements, const char* done_message);
  // `what` names the run in its progress reports (lines done of all selected lines).
  bool reapply(const char* what, const char* selection, data::StoredProc& proc, const data::Timestamp& from,
               const data::Timestamp& to);

  std::map<int, std::unique_ptr<Job>> jobs_;
};

}  // namespace bm::migrate
