// `quillory print JOB FILE`: a job of the print menu, run unattended on the data directory's
// names, into FILE.
#pragma once
#include <iosfwd>
#include <string>

namespace q {

struct Session;
struct PrintMenuJob;

// The job `print` runs and the options that go with it alone.
struct PrintOptions {
  const PrintMenuJob* job = nullptr;
};

// The print menu's job of that name, or null.
const PrintMenuJob* find_print_job(const std::string& name);
// The names of the jobs, in the menu's order, separated by ", ".
std::string print_job_names();

// A FILE ending in .pdf gets printer type 5's pages whatever the setup's printer type; any
// other FILE the bytes the job sends to a device of that name with the setup's printer type.
// Nothing waits for a key. `all`: every name, not the category chosen in the program.
// Returns the exit status, with one line on `out` or on `err`.
int print_file(Session& s, const PrintOptions& p, const std::string& file, bool all,
               std::ostream& out, std::ostream& err);

}  // namespace q
