// What the two stores on a PostgreSQL server share: the connection to the database a data
// directory names, made again when it was lost or closed; statements prepared once per
// connection and run with binary parameters and results; the error of the last operation in
// words a user reads; the lock timeout; writes refused with a reason when the directory may
// only be read.
#pragma once
#include <libpq-fe.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace q::pg {

struct ConnFinish {
  void operator()(PGconn* c) const noexcept { PQfinish(c); }
};
struct ResultClear {
  void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, ConnFinish>;
using Result = std::unique_ptr<PGresult, ResultClear>;

// The parameters of one statement, all sent in binary: bytes as they are (not copied: they
// must outlive the call), numbers in network order.
class Params {
 public:
  Params& bytes(std::string_view v);
  Params& int8(int64_t v);
  Params& int4(int32_t v);
  int size() const { return int(values_.size()); }
  const char* const* values() const { return values_.data(); }
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }
  const Oid* types() const { return types_.data(); }

 private:
  Params& add(const char* p, int n, Oid type);
  std::vector<const char*> values_;
  std::vector<int> lengths_, formats_;
  std::vector<Oid> types_;
  std::deque<std::string> numbers_;  // a deque keeps their bytes where they are
};

// Reading a binary result's cells.
int64_t int8_at(const PGresult* r, int row, int col);
int32_t int4_at(const PGresult* r, int row, int col);
void bytes_at(const PGresult* r, int row, int col, std::string& out);
// A text field `width` columns wide, blank-padded as the record holds it.
void text_at(const PGresult* r, int row, int col, size_t width, std::string& out);

// Connects to a libpq connection URI or key=value string; null with `error` (one line) when
// that failed.
Conn connect(const std::string& url, std::string& error);
// The one-line text of the last failure of a connection (first line, no "ERROR:").
std::string error_line(PGconn* c);
// The text of a failed result: "database is locked" for a lock that waited too long.
std::string result_error(PGconn* c, const PGresult* r);

class Link {
 public:
  virtual ~Link() = default;
  // Connects to `url` and checks the database holds our schema; false with `error` when not.
  bool open(const std::string& url, const std::string& read_only = {});
  // Lets the connection go; the next operation connects again.
  void close();
  bool is_open() const { return bool(conn_); }
  const std::string& url() const { return url_; }
  // True when connected, or connected again now (after close() or a lost connection).
  bool ready();
  const std::string& read_only() const { return read_only_; }
  bool writable();
  void set_lock_timeout(int ms);

  // Runs a prepared statement (prepared under `name` the first time on this connection) with
  // binary results; null with `error` on failure.
  Result run(const char* name, const std::string& sql, const Params& p);
  // The same for a statement that only reads: outside a transaction, a connection found lost
  // is made again and the read asked once more, so a server restarted meanwhile goes unnoticed.
  Result read(const char* name, const std::string& sql, const Params& p);
  // Runs SQL without parameters or results; false with `error`.
  bool exec(const char* sql);
  // Sets `error` from the connection's last failure (or `r`'s) and returns false.
  bool fail(const PGresult* r = nullptr);
  // Whether the connection was lost at the last failure.
  bool lost() const { return conn_ && PQstatus(conn_.get()) != CONNECTION_OK; }

  PGconn* conn() const { return conn_.get(); }
  std::string error;

 protected:
  // Called on every new connection, after the schema check: LISTEN and the like.
  virtual bool connected() { return true; }

 private:
  bool connect_now();
  std::string url_;
  std::string read_only_;
  Conn conn_;
  std::set<std::string> prepared_;
  int lock_ms_ = 5000;
  bool reached_ = false;  // connected since open(): a failure later is told in short
};

}  // namespace q::pg
