// quillory-init [--shared] [--db URL] [DIR]: makes empty NAMES.DAT, CATS.DAT and SETUP.DAT in
// DIR (default: the current directory), creating DIR when missing. Refuses, touching nothing,
// when any of the three already exists. Files get the user's umask, but are never writable
// by everyone. --shared makes DIR setgid and group-writable, and the files group-writable,
// for the people of DIR's group. --db keeps the names and categories in a PostgreSQL
// database instead: DIR gets SETUP.DAT and DATABASE.DAT naming the database, whose tables are
// made, or joined when it holds them already.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/records.h"
#include "store/store.h"
#include "platform/posix.h"
#include "store/database_file.h"
#include "store/pg_link.h"
#include "store/pg_schema.h"
#include "store/setup_file.h"
#include "store/sqlite_names_store.h"
#include "store/sqlite_cats_store.h"
#include "quillory-init_usage.h"  // made from the manual page

namespace fs = std::filesystem;

namespace {

struct Args {
  bool shared = false;
  std::string db;  // the database URL, when --db
  std::string dir = ".";
  std::string problem;  // why the arguments are wrong
};

Args parse(int argc, char** argv) {
  Args a;
  int dirs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--shared") {
      a.shared = true;
    } else if (arg == "--db" || arg.starts_with("--db=")) {
      if (arg == "--db" && i + 1 == argc) {
        a.problem = "--db needs a database URL";
        return a;
      }
      a.db = arg == "--db" ? argv[++i] : arg.substr(5);
      if (a.db.empty()) a.problem = "--db needs a database URL";
    } else if (arg.size() > 1 && arg[0] == '-') {
      a.problem = "unknown option " + arg;
    } else if (dirs++ == 0) {
      a.dir = arg;
    } else {
      a.problem = "takes one directory";
    }
    if (!a.problem.empty()) return a;
  }
  return a;
}

// Makes the names and categories in the database, or joins those it holds; false after
// saying why in one line.
bool make_database(const std::string& url) {
  std::string err = q::database_url_problem(url);
  q::pg::Conn c;
  if (err.empty()) c = q::pg::connect(url, err);
  const q::pg::Schema made = c ? q::pg::make_or_join(c.get(), err) : q::pg::Schema::Failed;
  if (made == q::pg::Schema::Failed) {
    std::fprintf(stderr, "quillory-init: %s\n", err.c_str());
    return false;
  }
  std::printf(made == q::pg::Schema::Made ? "Made the names and categories in the database\n"
                                          : "Joined the names and categories already in the database\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "-h" || first == "--help")) {
    std::fputs(kQuilloryInitUsage, stdout);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::printf("quillory-init %s\n", QUILLORY_VERSION);
    return 0;
  }
  const Args args = parse(argc, argv);
  if (!args.problem.empty()) {
    std::fprintf(stderr, "quillory-init: %s\nTry 'quillory-init --help'.\n", args.problem.c_str());
    return 2;
  }
  const bool shared = args.shared;
  const bool on_server = !args.db.empty();
  fs::path dir = args.dir;
  const std::vector<const char*> files = on_server ? std::vector<const char*>{"NAMES.DAT", "CATS.DAT", "SETUP.DAT", q::kDatabaseFileName}
                                                   : std::vector<const char*>{"NAMES.DAT", "CATS.DAT", "SETUP.DAT"};

  struct stat st {};
  bool dir_exists = ::stat(dir.c_str(), &st) == 0;
  if (dir_exists && !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "quillory-init: %s is not a directory\n", dir.c_str());
    return 1;
  }
  if (!dir_exists && errno != ENOENT) {
    std::fprintf(stderr, "quillory-init: %s: %s\n", dir.c_str(), q::errno_text(errno).c_str());
    return 1;
  }

  // Refuse before touching anything when any of the three is already there (even a dangling
  // link or a directory of that name).
  if (dir_exists) {
    std::vector<std::string> found;
    for (const char* f : files) {
      struct stat fst {};
      if (::lstat((dir / f).c_str(), &fst) == 0) found.push_back((dir / f).string());
    }
    if (!found.empty()) {
      for (const auto& f : found)
        std::fprintf(stderr, "quillory-init: %s already exists; not overwriting it\n", f.c_str());
      std::fprintf(stderr, "quillory-init: nothing was changed\n");
      return 1;
    }
  }
  // The database first: an unreachable server or a bad URL leaves nothing made.
  if (on_server && !make_database(args.db)) return 1;
  if (!dir_exists) {
    std::error_code ec;
    fs::create_directories(dir, ec);  // mode 0777 & ~umask
    // The data directory is never writable by everyone, whatever the umask.
    if (!ec) fs::permissions(dir, fs::perms::others_write, fs::perm_options::remove, ec);
    if (ec) {
      std::fprintf(stderr, "quillory-init: cannot make directory %s: %s\n", dir.c_str(),
                   q::errno_text(ec.value()).c_str());
      return 1;
    }
    std::printf("Made directory %s\n", dir.c_str());
  }
  if (shared) {
    // Group members may make the log files and renamed setup files beside the data files.
    std::error_code ec;
    fs::permissions(dir, fs::perms::group_all | fs::perms::set_gid, fs::perm_options::add, ec);
    if (ec) {
      std::fprintf(stderr, "quillory-init: cannot share directory %s: %s\n", dir.c_str(),
                   q::errno_text(ec.value()).c_str());
      return 1;
    }
    q::share_new_files_with_group(dir);
    std::printf("Shared directory %s with its group\n", dir.c_str());
  }

  std::vector<fs::path> made;
  auto undo = [&] {
    std::error_code ec;
    for (const auto& p : made) fs::remove(p, ec);
  };
  std::string err;

  if (on_server) {
    const fs::path named = dir / q::kDatabaseFileName;
    if (!q::write_database_url(dir, args.db, err)) {
      std::fprintf(stderr, "quillory-init: %s: %s\n", named.c_str(), err.c_str());
      return 1;
    }
    made.push_back(named);
    std::printf("Made %s (names and categories in the database it names)\n", named.c_str());
  } else {
    fs::path names = dir / "NAMES.DAT";
    if (!q::SqliteNamesStore::create(names, err)) {
      std::fprintf(stderr, "quillory-init: %s: %s\n", names.c_str(), err.c_str());
      return 1;
    }
    made.push_back(names);
    std::printf("Made %s (empty names file)\n", names.c_str());

    fs::path cats = dir / "CATS.DAT";
    if (!q::SqliteCatsStore::create(cats, err)) {
      std::fprintf(stderr, "quillory-init: %s: %s\n", cats.c_str(), err.c_str());
      undo();
      return 1;
    }
    made.push_back(cats);
    std::printf("Made %s (empty categories file)\n", cats.c_str());
  }

  fs::path setup = dir / "SETUP.DAT";
  if (!q::SetupFile::create(setup, q::default_setup(), err)) {
    std::fprintf(stderr, "quillory-init: %s: %s\n", setup.c_str(), err.c_str());
    undo();
    return 1;
  }
  std::printf("Made %s (default setup; printer output goes to the file PRINTER.TXT)\n",
              setup.c_str());
  return 0;
}
