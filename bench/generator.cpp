// The generated names, and the benchmark data directory made from them once and cached.
#include "generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/text.h"
#include "store/store.h"
#include "store/setup_file.h"
#include "store/sqlite_names_store.h"
#include "store/sqlite_cats_store.h"
#include "store/database_file.h"
#include "store/pg_link.h"
#include "store/pg_names_store.h"
#include "store/pg_schema.h"

namespace q::bench {

namespace {

// Draws made-up names from one splitmix64 state and fills cached benchmark data with them, in
// SQLite files or a PostgreSQL database. The small pickers all advance the state they are handed,
// so adding, removing or reordering a draw changes the names after it. make_name builds one record
// from such draws and generate_names runs it in batches into a store. bench_data_dir and
// pg_bench_data_dir first check whether earlier data still fits, rebuild it if not, and remember
// the path per n for the rest of the process.
template <class T, size_t N>
const T& pick(uint64_t& s, const T (&a)[N]) {
  return a[below(s, N)];
}
// Picks with a skew towards the front of the list (the common surnames).
template <class T, size_t N>
const T& pick_skewed(uint64_t& s, const T (&a)[N]) {
  // The smaller of two uniform indexes favours the front. With N = 4, indexes 0 to 3 come up 7, 5,
  // 3 and 1 times in 16, so the order of the list sets how common an entry is.
  uint32_t x = below(s, N), y = below(s, N);
  return a[x < y ? x : y];
}

// Repeats act as weights under the uniform pick: "Mr." fills 3 of 14 places, and the empty title
// 2.
const char* const kTitles[] = {"Mr.", "Mr.", "Mr.", "Mrs.", "Mrs.", "Ms.", "Ms.", "Dr.", "Miss",
                               "Prof.", "Rev.", "", "", "Mr. & Mrs."};
const char* const kMale[] = {"James", "John", "Robert", "Michael", "William", "David", "Richard",
                             "Joseph", "Thomas", "Charles", "Christopher", "Daniel", "Matthew",
                             "Anthony", "Donald", "Mark", "Paul", "Steven", "Andrew", "Kenneth",
                             "George", "Joshua", "Kevin", "Brian", "Edward", "Ronald", "Timothy",
                             "Jason", "Jeffrey", "Ryan", "Jacob", "Gary", "Nicholas", "Eric",
                             "Stephen", "Jonathan", "Larry", "Justin", "Scott", "Frank"};
const char* const kFemale[] = {"Mary", "Patricia", "Jennifer", "Linda", "Elizabeth", "Barbara",
                               "Susan", "Jessica", "Sarah", "Karen", "Nancy", "Lisa", "Margaret",
                               "Betty", "Sandra", "Ashley", "Dorothy", "Kimberly", "Emily", "Donna",
                               "Michelle", "Carol", "Amanda", "Melissa", "Deborah", "Stephanie",
                               "Rebecca", "Laura", "Sharon", "Cynthia", "Kathleen", "Amy",
                               "Shirley", "Angela", "Helen", "Anna", "Brenda", "Pamela"};
const char* const kLast[] = {
    "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
    "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor",
    "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez",
    "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright",
    "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green", "Adams", "Nelson", "Baker", "Hall",
    "Rivera", "Campbell", "Mitchell", "Carter", "Roberts", "Gomez", "Phillips", "Evans",
    "Turner", "Diaz", "Parker", "Cruz", "Edwards", "Collins", "Reyes", "Stewart", "Morris",
    "Morales", "Murphy", "Cook", "Rogers", "Gutierrez", "Ortiz", "Morgan", "Cooper", "Peterson",
    "Bailey", "Reed", "Kelly", "Howard", "Ramos", "Kim", "Cox", "Ward", "Richardson", "Watson",
    "Brooks", "Chavez", "Wood", "James", "Bennett", "Gray", "Mendoza", "Ruiz", "Hughes", "Price",
    "Alvarez", "Castillo", "Sanders", "Patel", "Myers", "Long", "Ross", "Foster", "Jimenez",
    "Powell", "Jenkins", "Perry", "Russell", "Sullivan", "Bell", "Coleman", "Butler",
    "Henderson", "Barnes", "Gonzales", "Fisher", "Vasquez", "Simmons", "Romero", "Jordan",
    "Patterson", "Alexander", "Hamilton", "Graham", "Reynolds", "Griffin", "Wallace", "Moreno",
    "West", "Cole", "Hayes", "Bryant", "Herrera", "Gibson", "Ellis", "Tran", "Medina",
    "Aguilar", "Stevens", "Murray", "Ford", "Castro", "Marshall", "Owens", "Harrison",
    "Fernandez", "McDonald", "Woods", "Washington", "Kennedy", "Wells", "Vargas", "Henry",
    "Chen", "Freeman", "Webb", "Tucker", "Guzman", "Burns", "Crawford", "Olson", "Simpson",
    "Porter", "Hunter", "Gordon", "Mendez", "Silva", "Shaw", "Snyder", "Mason", "Dixon",
    "Munoz", "Hunt", "Hicks", "Holmes", "Palmer", "Wagner", "Black", "Robertson", "Boyd",
    "Rose", "Stone", "Salazar", "Fox", "Warren", "Mills", "Meyer", "Rice", "Schmidt", "Garza",
    "Daniels", "Ferguson", "Nichols", "Stephens", "Soto", "Weaver", "Ryan", "Gardner", "Payne",
    "Grant", "Dunn", "Kelley", "Spencer", "Hawkins", "Arnold", "Pierce", "Vazquez", "Hansen",
    "Peters", "Santos", "Hart", "Bradley", "Knight", "Elliott", "Cunningham", "Duncan",
    "Armstrong", "Hudson", "Carroll", "Lane", "Riley", "Andrews", "Alvarado", "Ray", "Delgado",
    "Berry", "Perkins", "Hoffman", "Johnston", "Matthews", "Pena", "Richards", "Contreras",
    "Willis", "Carpenter", "Lawrence", "Sandoval", "Vanderbilt-Worthington", "O'Brien",
    "MacAllister-Fitzgerald", "de la Fuente", "Van Der Berg", "St. James"};
const char* const kBusinessWords[] = {"Acme", "Allied", "American", "Atlas", "Blue Ridge",
                                      "Central", "Consolidated", "Eagle", "First National",
                                      "General", "Golden Gate", "Great Lakes", "Midwest",
                                      "National", "Northern", "Pacific", "Pioneer", "Summit",
                                      "United", "Western"};
const char* const kBusinessTrades[] = {"Plumbing", "Hardware", "Insurance", "Printing",
                                       "Auto Parts", "Florists", "Realty", "Dental Group",
                                       "Law Offices", "Bakery", "Electric", "Travel", "Supply",
                                       "Landscaping", "Accounting"};
const char* const kBusinessEndings[] = {"Inc.", "Co.", "LLC", "Corp.", "& Sons", "Associates",
                                        "Ltd.", ""};
const char* const kStreets[] = {"Main", "Oak", "Pine", "Maple", "Cedar", "Elm", "Washington",
                                "Lake", "Hill", "Park", "Walnut", "Sunset", "Lincoln", "Jackson",
                                "Church", "River", "Highland", "Franklin", "Chestnut", "Spring"};
const char* const kStreetKinds[] = {"St", "Ave", "Rd", "Blvd", "Dr", "Ln", "Ct", "Way", "Pl"};
// zip3 is a number, so leading zeros are lost here (Boston's 021 is 21) and make_name puts them
// back.
struct City {
  const char* city;
  const char* st;
  int zip3;
};
const City kCities[] = {{"Springfield", "IL", 627}, {"Columbus", "OH", 432},
                        {"Portland", "OR", 972}, {"Austin", "TX", 787}, {"Madison", "WI", 537},
                        {"Albany", "NY", 122}, {"Boise", "ID", 837}, {"Denver", "CO", 802},
                        {"Richmond", "VA", 232}, {"Sacramento", "CA", 958},
                        {"Nashville", "TN", 372}, {"Hartford", "CT", 61}, {"Phoenix", "AZ", 850},
                        {"Atlanta", "GA", 303}, {"Salt Lake City", "UT", 841}, {"Boston", "MA", 21},
                        {"Minneapolis", "MN", 554}, {"Raleigh", "NC", 276}};
const char* const kCountries[] = {"CANADA", "ENGLAND", "GERMANY", "FRANCE", "JAPAN", "MEXICO"};
const char* const kNotes[] = {"Met at the 1989 conference.", "Prefers calls after 6 PM.",
                              "Send holiday card.", "Old college roommate.",
                              "Customer since 1985; pays on time.", "Birthday in March.",
                              "Ask about the kids.", "Do not call at work.", "Owes us a lunch.",
                              "Referred by the Hendersons."};

// Built as text, digit by digit, so leading zeros stay: n = 4 can give "0042".
std::string digits(uint64_t& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += char('0' + below(s, 10));
  return r;
}

// The area code runs from 200 to 999, so it has three digits without padding.
std::string phone(uint64_t& s) {
  return "(" + std::to_string(200 + below(s, 800)) + ") 555-" + digits(s, 4);
}

// Mostly as written; sometimes all capitals or all small letters, as people type.
std::string vary_case(uint64_t& s, std::string t) {
  // One draw decides for the whole string: 0 to 7 gives capitals, 8 and 9 small letters, and the
  // other 90 in 100 leave it alone. The lowering touches only A to Z, so "O'Brien" becomes
  // "o'brien".
  uint32_t c = below(s, 100);
  if (c < 8)
    for (char& ch : t) ch = upper(ch);
  else if (c < 10)
    for (char& ch : t)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return t;
}

}  // namespace

// Takes all its randomness from s and leaves s ready for the next name. Many draws are
// conditional, so the number of draws differs from name to name, and a name can be had again only
// by replaying from the same state.
NameRec make_name(uint64_t& s) {
  static const int32_t kFirstDay = day_number(1988, 1, 1);
  static const int32_t kLastDay = day_number(2024, 12, 31);
  NameRec r;
  bool business = chance(s, 6);
  if (business) {
    std::string n = std::string(pick(s, kBusinessWords)) + " " + pick(s, kBusinessTrades);
    std::string c = pick(s, kBusinessEndings);
    // One ending in eight is empty; the test keeps a trailing space off the name.
    if (!c.empty()) n += " " + c;
    r.NAM_LAST = n;
    r.NAM_SALN = "Dear Sir or Madam";
  } else {
    bool female = chance(s, 50);
    std::string title = pick(s, kTitles);
    // The title is drawn before it is matched to the sex, so a clash is replaced rather than drawn
    // again. "Dr.", "Prof.", "Rev.", "Mr. & Mrs." and the empty title stay for either.
    if (female && title == "Mr.") title = "Ms.";
    if (!female && (title == "Mrs." || title == "Ms." || title == "Miss")) title = "Mr.";
    r.NAM_TITLE = title;
    std::string first;
    std::string last;
    // "Smith" is not in kLast, so this branch is its only source as a last name.
    if (chance(s, 5)) {
      // The long run: thousands of SMITH JAMES among many other Smiths.
      last = "Smith";
      // About 0.94 x 0.05 x 0.5 x 0.45 of all names, roughly 1 in 100, get James by this rule,
      // before some gain an initial or lose the first name. For women the 45 percent draw is
      // skipped, not made and ignored.
      first = (!female && chance(s, 45)) ? "James" : (female ? pick(s, kFemale) : pick(s, kMale));
    } else {
      last = pick_skewed(s, kLast);
      first = female ? pick(s, kFemale) : pick(s, kMale);
    }
    if (chance(s, 15)) first += std::string(" ") + char('A' + below(s, 26)) + ".";
    // Comes after the initial is added, so a blanked first name does not leave a lone "Q." behind.
    if (chance(s, 3)) first = "";  // last name only
    // First and last name vary separately, so "JAMES" can stand beside "Smith". The local strings
    // keep their case, and the salutation below still reads "Dear James".
    r.NAM_FRST = vary_case(s, first);
    r.NAM_LAST = vary_case(s, last);
    if (chance(s, 60)) r.NAM_SALN = "Dear " + (first.empty() ? title + " " + last : first);
  }
  r.NAM_ADDR1 =
      std::to_string(1 + below(s, 9999)) + " " + pick(s, kStreets) + " " + pick(s, kStreetKinds);
  if (chance(s, 20)) r.NAM_ADDR2 = (business ? "Suite " : "Apt ") + std::to_string(1 + below(s, 400));
  if (chance(s, 2)) r.NAM_ADDR3 = "c/o " + std::string(pick(s, kLast));
  const City& c = pick(s, kCities);
  // Of 100 draws, 0 to 3 give a city and state without ZIP, 4 and 5 a foreign address, and the
  // other 94 a full domestic one.
  uint32_t z = below(s, 100);
  if (z < 4) {  // no ZIP
    r.NAM_CITY = c.city;
    r.NAM_ST = c.st;
  } else if (z < 6) {
    r.NAM_CITY = "";
    // A foreign address carries its country in the ZIP field and leaves city and state blank.
    r.NAM_ZIP = pick(s, kCountries);
  } else {
    r.NAM_CITY = c.city;
    r.NAM_ST = c.st;
    // Hartford's 61 becomes "061", then two digits make it five, such as "06147"; a quarter also
    // get a four-digit suffix.
    std::string zip = std::to_string(c.zip3);
    while (zip.size() < 3) zip = "0" + zip;
    zip += digits(s, 2);
    if (chance(s, 25)) zip += "-" + digits(s, 4);
    r.NAM_ZIP = zip;
  }
  // People always get a home phone and businesses always a work phone; the other number is left to
  // chance. An extension is given only where there is a work phone.
  if (!business || chance(s, 30)) r.NAM_HMPH = phone(s);
  if (business || chance(s, 60)) r.NAM_WKPH = phone(s);
  if (!blank(r.NAM_WKPH) && chance(s, 20)) r.NAM_EXT = std::to_string(1 + below(s, 9999));
  if (!chance(s, 20)) {
    std::string cats;
    int n = 1 + int(below(s, 3));
    for (int i = 0; i < n; ++i) {
      char ch = char('A' + below(s, 6));
      // A code drawn twice is kept once: A, C, A gives "AC". So a name has one to three codes, in
      // the order drawn.
      if (cats.find(ch) == std::string::npos) cats += ch;
    }
    r.NAM_CATS = cats;
  }
  // The + 1 makes the last day reachable, since below stops one short of its bound.
  r.NAM_UPDT = kFirstDay + int32_t(below(s, uint32_t(kLastDay - kFirstDay + 1)));
  if (chance(s, 30)) {
    std::string n = pick(s, kNotes);
    if (chance(s, 30)) n += " " + std::string(pick(s, kNotes));
    r.NAM_CMTS = n;
  }
  // Runs last, once every field has its value; a field set after it would miss the normalising.
  r.normalise();
  return r;
}

void generate_names(NamesStore& store, int64_t n, uint32_t seed) {
  // Different seeds always give different starting states, because XORing a number with its own
  // left shift can be undone.
  uint64_t state = 0x5155494C4C4F5259ull ^ (uint64_t(seed) << 17) ^ seed;
  constexpr int64_t kPerBatch = 100000;
  // One state runs through all batches, so a smaller n gives the first names of a larger run with
  // the same seed. With n = 250,000 the batches hold 100,000, 100,000 and 50,000; with n = 0 none
  // is opened.
  for (int64_t done = 0; done < n;) {
    NamesStore::Batch batch(store);
    // The constructor has no return value, so a batch that failed to begin shows only in the
    // store's error text.
    if (!store.error().empty()) throw std::runtime_error(store.error());
    int64_t stop = std::min(n, done + kPerBatch);
    for (; done < stop; ++done) {
      // done counts from 0, so the rare code falls on names 999, 1999 and so on: 10 of them for n
      // = 10,000, none for n below 1,000.
      NameRec r = make_name(state);
      // One name in a thousand also carries the rare code, placed by count so that the
      // other names stay what the seed makes them.
      if (done % 1000 == 999) r.NAM_CATS = pad(clip(r.NAM_CATS) + kRareCode, name_width(&NameRec::NAM_CATS));
      if (!store.add(r)) throw std::runtime_error(store.error());
    }
    if (!batch.commit()) throw std::runtime_error(store.error());
  }
}

namespace {

namespace fs = std::filesystem;

fs::path dir_for(int64_t n) {
  const char* e = std::getenv("QUILLORY_BENCH_DIR");
  if (e) return fs::path(e) / std::to_string(n);
  return fs::path("/tmp") / ("quillory-bench-" + std::to_string(n));
}

// COMPLETE holds the generation of the names: older files are made again.
constexpr const char* kGeneration = "rare-code\n";

// Goes from cheap to costly: files present, marker text equal, then the store opened and counted.
// NAMES.DAT is not in the list because opening it is its test.
bool complete(const fs::path& dir, int64_t n) {
  for (const char* f : {"COMPLETE", "CATS.DAT", "SETUP.DAT"})
    if (!fs::exists(dir / f)) return false;
  std::ifstream marker(dir / "COMPLETE");
  if (std::string(std::istreambuf_iterator<char>(marker), {}) != kGeneration) return false;
  SqliteNamesStore s;
  return s.open(dir / "NAMES.DAT") && s.count() == n;
}

// Deletes whatever the directory held before, so it must be one used for nothing else. Any failure
// leaves by exception before COMPLETE is written, and the next run starts over.
void make_dir(const fs::path& dir, int64_t n) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  std::string err;
  if (!SqliteNamesStore::create(dir / "NAMES.DAT", err) || !SqliteCatsStore::create(dir / "CATS.DAT", err) ||
      !SetupFile::create(dir / "SETUP.DAT", default_setup(), err))
    throw std::runtime_error(err);
  SqliteCatsStore cats;
  std::vector<CatRec> table;
  // These six must match the range of codes make_name draws, A to F.
  for (char c = 'A'; c <= 'F'; ++c) table.push_back({std::string(1, c), pad(std::string("Group ") + c, 30)});
  table.push_back({std::string(1, kRareCode), pad("Rare group", 30)});
  table.push_back({std::string(1, kUnusedCode), pad("Nobody's group", 30)});
  if (!cats.open(dir / "CATS.DAT") || !cats.rewrite(table)) throw std::runtime_error(cats.error());
  std::fprintf(stderr, "generating %lld names into %s ...\n", (long long)n, dir.c_str());
  auto t0 = std::chrono::steady_clock::now();
  {
    // The inner block ends the store's life before the clock is read and the marker written.
    SqliteNamesStore s;
    if (!s.open(dir / "NAMES.DAT")) throw std::runtime_error(s.error());
    // pg_bench_data_dir uses the same seed, so that both stores are measured on the same names.
    generate_names(s, n, 1989);
  }
  auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr, "generated in %.1f s\n", secs);
  // Must stay the last step: complete takes this file as proof that all before it succeeded. The
  // temporary stream is closed at the end of the statement.
  std::ofstream(dir / "COMPLETE") << kGeneration;
}

}  // namespace

// The reference stays good as later sizes are added, since std::map does not move its elements. A
// size is entered only after its directory is ready, so a call that threw can be tried again.
const fs::path& bench_data_dir(int64_t n) {
  static std::map<int64_t, fs::path> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  fs::path dir = dir_for(n);
  if (!complete(dir, n)) make_dir(dir, n);
  return made[n] = dir;
}

std::string pg_bench_url(const std::string& db) {
  const char* e = std::getenv("QUILLORY_PG_BENCH");
  if (!e || !*e)
    throw std::runtime_error("no PostgreSQL cluster: scripts/pg-test-cluster.sh start DIR, then "
                             "QUILLORY_PG_BENCH=\"$(cat DIR/conninfo)\"");
  // Appending a keyword and value means the variable must hold the key=value form of a connection
  // string, not a URI.
  return std::string(e) + " dbname=" + db;
}

namespace {

pg::Conn pg_connect(const std::string& db) {
  std::string err;
  pg::Conn c = pg::connect(pg_bench_url(db), err);
  if (!c) throw std::runtime_error(err);
  return c;
}

// For commands that return no rows; a SELECT would report PGRES_TUPLES_OK and throw here.
void pg_exec(PGconn* c, const std::string& sql) {
  pg::Result r(PQexec(c, sql.c_str()));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) throw std::runtime_error(pg::error_line(c));
}

}  // namespace

// The name goes unquoted into the SQL, where PostgreSQL folds it to lower case, and unchanged into
// the connection string, so db must be a plain lower-case identifier.
void make_pg_data_dir(const fs::path& dir, const std::string& db) {
  {
    // PostgreSQL cannot drop the database a session is connected to, so this goes through
    // "postgres". The two statements are sent separately because neither may run inside a
    // transaction block.
    pg::Conn admin = pg_connect("postgres");
    pg_exec(admin.get(), "DROP DATABASE IF EXISTS " + db);
    pg_exec(admin.get(), "CREATE DATABASE " + db);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  std::string err;
  pg::Conn c = pg_connect(db);
  // The database is new, so anything but Made counts as failure. SETUP.DAT comes last, and
  // pg_bench_data_dir looks for it to tell that the directory was finished.
  if (pg::make_or_join(c.get(), err) != pg::Schema::Made || !write_database_url(dir, pg_bench_url(db), err) ||
      !SetupFile::create(dir / "SETUP.DAT", default_setup(), err))
    throw std::runtime_error(err);
}

const fs::path& pg_bench_data_dir(int64_t n) {
  static std::map<int64_t, fs::path> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  const std::string db = "quillory_bench_" + std::to_string(n);
  const fs::path dir = fs::path("/tmp") / ("quillory-pg-bench-" + std::to_string(n));
  PgNamesStore s;
  // A missing database fails to open, and a run cut short leaves a count other than n; either way
  // everything is rebuilt.
  if (!fs::exists(dir / "SETUP.DAT") || !s.open(pg_bench_url(db)) || s.count() != n) {
    // Our own connection has to go first, as DROP DATABASE is refused while another session uses
    // the database.
    s.close();
    make_pg_data_dir(dir, db);
    std::fprintf(stderr, "generating %lld names into the database %s ...\n", (long long)n, db.c_str());
    if (!s.open(pg_bench_url(db))) throw std::runtime_error(s.error());
    generate_names(s, n, 1989);
    // Gives the planner fresh statistics after the bulk load, so that timings do not depend on
    // when autovacuum gets to it.
    pg_exec(pg_connect(db).get(), "VACUUM ANALYZE");
  }
  return made[n] = dir;
}

}  // namespace q::bench
