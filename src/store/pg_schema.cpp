// Our tables on the server and the rows the server keeps in step with them.
#include "store/pg_schema.h"

#include "data/records.h"
#include "store/pg_link.h"

namespace q::pg {

namespace {

// Every table, function and trigger we make, so that a database holding one of them that is
// not ours is refused rather than changed.
constexpr const char* kOurNames[] = {
    "quillory_schema", "quillory_names", "quillory_members", "quillory_count",
    "quillory_cats",   "quillory_not_same"};

// The names: each text field without trailing blanks, the two keys as the client computes
// them (indexed as kMakeKeyIndexes says). One membership row per name and code it carries, with both keys, so that a category's
// view moves by the same keyset steps. The count of names kept in a row of its own.
std::string tables_sql() {
  std::string s =
      "CREATE TABLE quillory_schema(version integer NOT NULL);"
      "INSERT INTO quillory_schema VALUES(" + std::to_string(kSchemaVersion) + ");"
      "CREATE TABLE quillory_names(id bigserial PRIMARY KEY,";
  for (const NameField& f : kNameFields)
    s += std::string(" ") + f.name + (f.text ? " bytea NOT NULL," : " integer NOT NULL,");
  s += " name_key bytea NOT NULL, zip_key bytea NOT NULL);"
       "CREATE TABLE quillory_members(code bytea NOT NULL, id bigint NOT NULL,"
       " name_key bytea NOT NULL, zip_key bytea NOT NULL, PRIMARY KEY(code, id));";
  s += kMakeKeyIndexes;
  s += "CREATE TABLE quillory_count(n bigint NOT NULL);"
       "INSERT INTO quillory_count VALUES(0);"
       "CREATE TABLE quillory_cats(id serial PRIMARY KEY, cat_code bytea NOT NULL,"
       " cat_desc bytea NOT NULL);"
       "CREATE TABLE quillory_not_same(a bigint NOT NULL, b bigint NOT NULL, PRIMARY KEY(a, b));"
       "CREATE INDEX quillory_not_same_b ON quillory_not_same(b);";
  return s;
}

// The membership rows, the count and the pairs follow every add, change and delete, by
// whatever program makes it, once per statement (an import's COPY of many names is one);
// every statement that wrote names tells the other programs.
constexpr const char* kTriggersSql = R"SQL(
CREATE FUNCTION quillory_names_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO quillory_members(code, id, name_key, zip_key)
    SELECT DISTINCT substring(a.nam_cats FROM i FOR 1), a.id, a.name_key, a.zip_key
    FROM added a, generate_series(1, length(a.nam_cats)) AS i
    WHERE substring(a.nam_cats FROM i FOR 1) <> '\x20'::bytea;
  UPDATE quillory_count SET n = n + (SELECT count(*) FROM added);
  IF EXISTS (SELECT FROM added) THEN
    PERFORM pg_notify('quillory_names', '');
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER quillory_names_added AFTER INSERT ON quillory_names
  REFERENCING NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION quillory_names_added();
CREATE FUNCTION quillory_names_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM quillory_members m USING before b, after a
    WHERE m.id = b.id AND a.id = b.id
      AND (a.nam_cats <> b.nam_cats OR a.name_key <> b.name_key OR a.zip_key <> b.zip_key);
  INSERT INTO quillory_members(code, id, name_key, zip_key)
    SELECT DISTINCT substring(a.nam_cats FROM i FOR 1), a.id, a.name_key, a.zip_key
    FROM after a JOIN before b ON b.id = a.id, generate_series(1, length(a.nam_cats)) AS i
    WHERE (a.nam_cats <> b.nam_cats OR a.name_key <> b.name_key OR a.zip_key <> b.zip_key)
      AND substring(a.nam_cats FROM i FOR 1) <> '\x20'::bytea;
  IF EXISTS (SELECT FROM after) THEN
    PERFORM pg_notify('quillory_names', '');
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER quillory_names_changed AFTER UPDATE ON quillory_names
  REFERENCING OLD TABLE AS before NEW TABLE AS after FOR EACH STATEMENT
  EXECUTE FUNCTION quillory_names_changed();
CREATE FUNCTION quillory_names_deleted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM quillory_members m USING gone g WHERE m.id = g.id;
  DELETE FROM quillory_not_same p USING gone g WHERE p.a = g.id OR p.b = g.id;
  UPDATE quillory_count SET n = n - (SELECT count(*) FROM gone);
  IF EXISTS (SELECT FROM gone) THEN
    PERFORM pg_notify('quillory_names', '');
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER quillory_names_deleted AFTER DELETE ON quillory_names
  REFERENCING OLD TABLE AS gone FOR EACH STATEMENT EXECUTE FUNCTION quillory_names_deleted();
)SQL";

bool ok(const Result& r) {
  const ExecStatusType st = PQresultStatus(r.get());
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

// The first of our table names the database already holds (in the schemas searched), or empty.
std::string taken_name(PGconn* c, std::string& error) {
  std::string list;
  for (const char* n : kOurNames) list += std::string(list.empty() ? "" : ",") + "'" + n + "'";
  Result r(PQexec(c, ("SELECT min(relname::text) FROM pg_class WHERE relname IN (" + list +
                      ") AND pg_table_is_visible(oid)").c_str()));
  if (!ok(r)) {
    error = result_error(c, r.get());
    return "";
  }
  return PQgetisnull(r.get(), 0, 0) ? "" : PQgetvalue(r.get(), 0, 0);
}

constexpr const char* kNoSchema = "the database holds no QUILLORY names - run quillory-init --db to make them";

}  // namespace

std::string check_schema(PGconn* c) {
  Result r(PQexec(c, "SELECT version FROM quillory_schema"));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    if (state && std::string(state) == "42P01") return kNoSchema;
    return result_error(c, r.get());
  }
  if (PQntuples(r.get()) != 1 || std::string(PQgetvalue(r.get(), 0, 0)) != std::to_string(kSchemaVersion))
    return "the database holds QUILLORY names of another version";
  return "";
}

Schema make_or_join(PGconn* c, std::string& error) {
  error.clear();
  // One program at a time makes the schema: a second waits for the first and then joins.
  Result begin(PQexec(c, "BEGIN; SELECT pg_advisory_xact_lock(hashtext('quillory schema'))"));
  if (!ok(begin)) {
    error = result_error(c, begin.get());
    return Schema::Failed;
  }
  auto fail = [&](std::string why) {
    Result end(PQexec(c, "ROLLBACK"));
    error = std::move(why);
    return Schema::Failed;
  };
  const std::string taken = taken_name(c, error);
  if (!error.empty()) return fail(error);
  if (!taken.empty()) {
    // Ours when the version row says so; anything else of those names is not.
    const std::string why = check_schema(c);
    if (why.empty()) {
      Result end(PQexec(c, "COMMIT"));
      return Schema::Joined;
    }
    return fail(why == kNoSchema ? "the database already holds a table " + taken + " that is not QUILLORY's" : why);
  }
  Result made(PQexec(c, (tables_sql() + kTriggersSql).c_str()));
  if (!ok(made)) return fail(result_error(c, made.get()));
  Result end(PQexec(c, "COMMIT"));
  if (!ok(end)) {
    error = result_error(c, end.get());
    return Schema::Failed;
  }
  return Schema::Made;
}

}  // namespace q::pg
