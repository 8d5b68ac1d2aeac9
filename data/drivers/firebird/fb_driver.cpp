/*
 * Connects the program to Firebird through the client's master interface, which is loaded on first
 * use. Engine failures arrive as FbException and leave as DbError: to_db_error formats the status
 * vector's text, takes its first SQLSTATE and ISC code, and sorts key and value problems into
 * kinds. FbDriver reads the path, user and password from a parameter list and opens an FbSession;
 * create_database makes a new file through the same dispatcher.
 */
#include "data/drivers/firebird/fb_driver.h"

#include <vector>

#include "data/drivers/firebird/fb_api.h"
#include "data/drivers/firebird/fb_file_name.h"
#include "data/drivers/firebird/fb_loader.h"
#include "data/drivers/firebird/fb_session.h"
#include "data/encoding.h"

namespace bm::data::firebird {

using namespace Firebird;

// The first call loads the client library and throws a DbError of kind Connection when it cannot.
IMaster* master() { return load_master(); }

IUtil* util() { return master()->getUtilInterface(); }

DbError to_db_error(const FbException& e, DbError::Kind fallback) {
  char buf[2048];
  util()->formatStatus(buf, sizeof buf, e.getStatus());
  // The message comes in GBK, the connection's character set, and is turned into UTF-8.
  std::string text = gbk_to_utf8(buf);
  DbError::Kind kind = fallback;
  long native = 0;  // the first ISC code: the engine's own number of the error
  std::string sqlstate;
  bool old_ods = false;
  const ISC_STATUS* v = e.getStatus()->getErrors();
  // Walks the whole vector, so codes after the first still decide the kind and the old-file
  // notice.
  for (; v && v[0] != isc_arg_end;) {
    if (v[0] == isc_arg_sql_state && sqlstate.empty()) sqlstate = reinterpret_cast<const char*>(v[1]);
    if (v[0] == isc_arg_gds && native == 0) native = static_cast<long>(v[1]);
    if (v[0] == isc_arg_gds && v[1] == isc_wrong_ods) old_ods = true;
    if (v[0] == isc_arg_gds) {
      switch (v[1]) {
        case isc_unique_key_violation:
        case isc_no_dup:
          kind = DbError::Kind::KeyViolation;
          break;
        case isc_string_truncation:
        case isc_arith_except:
        case isc_not_valid:
        case isc_convert_error:
        case isc_date_range_exceeded:
        case isc_numeric_out_of_range:
          // A key violation outranks value problems: a later truncation code does not replace it,
          // but a later key violation replaces a value problem.
          if (kind != DbError::Kind::KeyViolation) kind = DbError::Kind::ValueProblem;
          break;
        default:
          break;
      }
    }
    // Each argument takes two slots, except isc_arg_cstring, which takes three.
    v += v[0] == isc_arg_cstring ? 3 : 2;
  }
  if (old_ods) {
    // A file of an older engine version: the engine only says so in English.
    text = "这个数据库文件是旧版本的 InterBase/Firebird 建的（磁盘结构版本比本程序的数据库引擎旧），不能直接打开。"
           "请先用建这个文件的旧版本的 gbak 把它备份（gbak -b），再用本程序的引擎（Firebird 3）的 gbak 恢复成新文件"
           "（gbak -c），然后用恢复出来的文件。原文件不要改动。\n" + text;
  }
  return DbError(text, kind, native, sqlstate);
}

// Both buffers ask for read-committed with record versions and no waiting, so a lock conflict
// fails at once instead of blocking; they differ only in read or write access.
ITransaction* start_transaction(IAttachment* att, bool read_only) {
  static const unsigned char rw[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
  static const unsigned char ro[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
  Status st;
  try {
    return read_only ? att->startTransaction(&st, sizeof ro, ro)
                     : att->startTransaction(&st, sizeof rw, rw);
  } catch (const FbException& e) {
    throw to_db_error(e);
  }
}

namespace {

class FbDriver : public Driver {
 public:
  // Without options the session is not a copy target, so it never stages rows through files.
  std::unique_ptr<Session> connect(const std::vector<std::string>& params) override {
    return connect(params, ConnectOptions{});
  }
  std::unique_ptr<Session> connect(const std::vector<std::string>& params, const ConnectOptions& options) override {
    // Names match case-insensitively; a missing line gives empty text.
    std::string path = param_value(params, "SERVER NAME");
    std::string user = param_value(params, "USER NAME");
    std::string password = param_value(params, "PASSWORD");
    if (path.empty())
      throw DbError("Unable to complete network request: no database path given",
                    DbError::Kind::Connection);
    // An empty user name falls back to SYSDBA; the password is passed on as given.
    return std::make_unique<FbSession>(path, user.empty() ? "SYSDBA" : user, password, options.copy_target);
  }
};

}  // namespace

std::shared_ptr<Driver> make_driver() { return std::make_shared<FbDriver>(); }

// Creates the file with the given dialect and default character set, then detaches at once,
// leaving it closed.
void create_database(const std::string& path, int dialect, const std::string& charset) {
  Status st;
  IXpbBuilder* dpb = nullptr;
  try {
    dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, "415903");
    dpb->insertInt(&st, isc_dpb_sql_dialect, dialect);
    // The page size is fixed here, not taken from the caller.
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
    dpb->insertString(&st, isc_dpb_set_db_charset, charset.c_str());
    dpb->insertString(&st, isc_dpb_lc_ctype, "GBK");
    // Forced writes off: fixtures and demos are rebuilt at will, and sync on every page
    // write would make them slow for no gain.
    dpb->insertInt(&st, isc_dpb_force_write, 0);
    // The file name is UTF-8 (fb_file_name.h).
    prepare_utf8_file_names();
    // The C library must be set to UTF-8 before the engine reads a path this tag declares UTF-8.
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    IAttachment* att = master()->getDispatcher()->createDatabase(
        &st, path.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    // The attachment is needed only to create the file.
    att->detach(&st);
    dpb->dispose();
  } catch (const FbException& e) {
    if (dpb) dpb->dispose();
    // A failed create is reported as a Connection error, like a failed open.
    throw to_db_error(e, DbError::Kind::Connection);
  }
}

}  // namespace bm::data::firebird
