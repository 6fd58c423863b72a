// Reading every name on the server apart from the store's connection: statements by record
// number on the primary key, binary results handed on without a copy.
#include "store/pg_name_rows.h"

#include "store/names_table.h"
#include "store/pg_link.h"

namespace q {

namespace {

class PgNameRows final : public NameRows {
 public:
  explicit PgNameRows(std::string url) : url_(std::move(url)) {}

  bool highest(int64_t& id) override {
    if (!ready()) return false;
    pg::Result r = link_.read("rows_highest", "SELECT coalesce(max(id), 0) FROM quillory_names", {});
    if (!r) return false;
    id = pg::int8_at(r.get(), 0, 0);
    return true;
  }

  bool read_after(int64_t after, int n, const Each& each) override {
    if (!ready()) return false;
    pg::Params p;
    p.int8(after).int8(n);
    return give(link_.read("rows_after", rows_sql("WHERE id > $1 ORDER BY id LIMIT $2"), p), each);
  }

  bool read(int64_t id, const Each& each) override {
    if (!ready()) return false;
    pg::Params p;
    p.int8(id);
    return give(link_.read("rows_by_id", rows_sql("WHERE id = $1"), p), each);
  }

  bool begin() override { return ready() && link_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
  void end() override {
    if (link_.is_open() && !link_.lost()) link_.exec("COMMIT");
  }

  const std::string& error() const override { return link_.error; }

 private:
  static std::string rows_sql(const char* where) {
    return "SELECT id, " + name_columns() + " FROM quillory_names " + where;
  }

  // Connected at the first read; a connection lost later is made again by Link's reads.
  bool ready() { return link_.is_open() ? link_.ready() : link_.open(url_); }

  bool give(const pg::Result& r, const Each& each) {
    if (!r) return false;
    const PGresult* res = r.get();
    for (int row = 0; row < PQntuples(res); ++row) {
      row_.id = pg::int8_at(res, row, 0);
      for (size_t i = 0; i < kNameFields.size(); ++i)
        if (kNameFields[i].text)
          row_.text[i] = std::string_view(PQgetvalue(res, row, int(i) + 1), size_t(PQgetlength(res, row, int(i) + 1)));
      each(row_);
    }
    return true;
  }

  std::string url_;
  pg::Link link_;
  NameRow row_;
};

}  // namespace

std::unique_ptr<NameRows> pg_name_rows(std::string url) { return std::make_unique<PgNameRows>(std::move(url)); }

}  // namespace q
