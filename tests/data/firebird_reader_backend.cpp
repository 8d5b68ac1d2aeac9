// The conformance suite on the embedded Firebird engine with every database but the copy target
// opened in a source reader (a helper process of the test program): the rows, types, errors and
// statements a copy reads through the reader must be those it reads in-process.
#include "data/drivers/firebird/fb_driver.h"
#include "data/drivers/source_reader/reader_session.h"
#include "tests/data/backend.h"

namespace bm::test {

void firebird_types(Backend& b);

namespace {

class ReaderDriver : public data::Driver {
 public:
  std::unique_ptr<data::Session> connect(const std::vector<std::string>& params) override {
    return connect(params, data::ConnectOptions{});
  }
  std::unique_ptr<data::Session> connect(const std::vector<std::string>& params,
                                         const data::ConnectOptions& options) override {
    if (options.copy_target) return here_->connect(params, options);
    std::string why;
    auto session = data::source_reader::open_in_reader(data::DriverKind::INTRBASE, params, why);
    if (!session) throw data::DbError("the source reader did not open the database: " + why, data::DbError::Kind::Connection);
    return session;
  }

 private:
  std::shared_ptr<data::Driver> here_ = data::firebird::make_driver();
};

}  // namespace

Backend conformance_backend() {
  Backend b;
  b.name = "firebird_reader";
  b.kind = data::DriverKind::INTRBASE;
  b.make_driver = [] { return std::make_shared<ReaderDriver>(); };
  b.create_database = [](const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name + ".fdb";
    data::firebird::create_database(path, 1, "GBK");
    return data::profiles::file_profile(path);
  };
  b.ddl = [](const std::string& sql) {
    std::string out = sql;
    for (size_t at = out.find("TIMESTAMP"); at != std::string::npos; at = out.find("TIMESTAMP", at))
      out.replace(at, 9, "DATE");
    return out;
  };
  b.create_procedure_sql =
      "CREATE PROCEDURE ADD_LOG (A INTEGER, B INTEGER) AS BEGIN INSERT INTO PROC_LOG (A, B) "
      "VALUES (:A, :B); END";
  b.colon_body_sql =
      "CREATE PROCEDURE SET_NUMBER (NUMBER INTEGER) AS BEGIN UPDATE PROC_LOG SET B = :NUMBER; END";
  firebird_types(b);
  return b;
}

}  // namespace bm::test
