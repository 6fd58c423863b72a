// The connection to the database server, its statements and its errors.
#include "store/pg_link.h"

#include <endian.h>

#include <cstring>

#include "data/text.h"
#include "store/pg_schema.h"

namespace q::pg {

namespace {

constexpr Oid kBytea = 17, kInt8 = 20, kInt4 = 23;

std::string first_line(const char* text) {
  std::string s = text ? text : "";
  if (s.rfind("ERROR:", 0) == 0 || s.rfind("FATAL:", 0) == 0) s.erase(0, 6);
  s.erase(0, s.find_first_not_of(' '));
  s.erase(std::min(s.find('\n'), s.size()));
  return s;
}

}  // namespace

Params& Params::add(const char* p, int n, Oid type) {
  values_.push_back(p);
  lengths_.push_back(n);
  formats_.push_back(1);
  types_.push_back(type);
  return *this;
}

Params& Params::bytes(std::string_view v) { return add(v.data() ? v.data() : "", int(v.size()), kBytea); }

Params& Params::int8(int64_t v) {
  const uint64_t be = htobe64(uint64_t(v));
  numbers_.emplace_back(reinterpret_cast<const char*>(&be), 8);
  return add(numbers_.back().data(), 8, kInt8);
}

Params& Params::int4(int32_t v) {
  const uint32_t be = htobe32(uint32_t(v));
  numbers_.emplace_back(reinterpret_cast<const char*>(&be), 4);
  return add(numbers_.back().data(), 4, kInt4);
}

int64_t int8_at(const PGresult* r, int row, int col) {
  uint64_t be = 0;
  std::memcpy(&be, PQgetvalue(r, row, col), 8);
  return int64_t(be64toh(be));
}

int32_t int4_at(const PGresult* r, int row, int col) {
  uint32_t be = 0;
  std::memcpy(&be, PQgetvalue(r, row, col), 4);
  return int32_t(be32toh(be));
}

void bytes_at(const PGresult* r, int row, int col, std::string& out) {
  out.assign(PQgetvalue(r, row, col), size_t(PQgetlength(r, row, col)));
}

void text_at(const PGresult* r, int row, int col, size_t width, std::string& out) {
  pad_into(out, std::string_view(PQgetvalue(r, row, col), size_t(PQgetlength(r, row, col))), width);
}

Conn connect(const std::string& url, std::string& error) {
  // A malformed URL is told as libpq parses it, before any attempt to connect.
  char* bad = nullptr;
  PQconninfoOption* opts = PQconninfoParse(url.c_str(), &bad);
  if (!opts) {
    error = "bad database URL: " + first_line(bad ? bad : "cannot parse it");
    PQfreemem(bad);
    return nullptr;
  }
  PQconninfoFree(opts);
  Conn c(PQconnectdb(url.c_str()));
  if (!c || PQstatus(c.get()) != CONNECTION_OK) {
    error = "cannot reach the database: " + (c ? first_line(PQerrorMessage(c.get())) : "out of memory");
    return nullptr;
  }
  // Everything we send is bytes and numbers; the server's own settings change nothing.
  Result r(PQexec(c.get(), "SET client_min_messages = warning"));
  return c;
}

std::string error_line(PGconn* c) {
  if (PQstatus(c) != CONNECTION_OK) return "lost the connection to the database server";
  return first_line(PQerrorMessage(c));
}

std::string result_error(PGconn* c, const PGresult* r) {
  if (PQstatus(c) != CONNECTION_OK) return "lost the connection to the database server";
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // Waiting too long for another program's lock, as the SQLite engine says it.
  if (state && std::strcmp(state, "55P03") == 0) return "database is locked";
  return first_line(r ? PQresultErrorMessage(r) : PQerrorMessage(c));
}

bool Link::open(const std::string& url, const std::string& read_only) {
  close();
  url_ = url;
  read_only_ = read_only;
  reached_ = false;
  return ready();
}

void Link::close() {
  conn_.reset();
  prepared_.clear();
}

bool Link::connect_now() {
  close();
  error.clear();
  conn_ = connect(url_, error);
  if (!conn_) {
    // In a session the details would not fit the line that tells it.
    if (reached_) error = "cannot reach the database server";
    return false;
  }
  reached_ = true;
  error = check_schema(conn_.get());
  if (error.empty()) set_lock_timeout(lock_ms_);
  if (error.empty() && connected()) return true;
  if (error.empty()) error = error_line(conn_.get());
  conn_.reset();
  return false;
}

bool Link::ready() {
  if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK) return true;
  if (url_.empty()) {
    error = "no database";
    return false;
  }
  return connect_now();
}

bool Link::writable() {
  if (read_only_.empty()) return true;
  error = read_only_;
  return false;
}

void Link::set_lock_timeout(int ms) {
  lock_ms_ = ms;
  if (conn_) exec(("SET lock_timeout = " + std::to_string(ms)).c_str());
}

bool Link::fail(const PGresult* r) {
  error = result_error(conn_.get(), r);
  return false;
}

Result Link::run(const char* name, const std::string& sql, const Params& p) {
  if (!prepared_.contains(name)) {
    Result prep(PQprepare(conn_.get(), name, sql.c_str(), p.size(), p.types()));
    if (PQresultStatus(prep.get()) != PGRES_COMMAND_OK) {
      fail(prep.get());
      return nullptr;
    }
    prepared_.insert(name);
  }
  Result r(PQexecPrepared(conn_.get(), name, p.size(), p.values(), p.lengths(), p.formats(), 1));
  const ExecStatusType st = PQresultStatus(r.get());
  if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) return r;
  fail(r.get());
  return nullptr;
}

Result Link::read(const char* name, const std::string& sql, const Params& p) {
  const bool idle = PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
  Result r = run(name, sql, p);
  if (r || !idle || !lost() || !connect_now()) return r;
  return run(name, sql, p);
}

bool Link::exec(const char* sql) {
  Result r(PQexec(conn_.get(), sql));
  return PQresultStatus(r.get()) == PGRES_COMMAND_OK || fail(r.get());
}

}  // namespace q::pg
