// The print menu: the report title and category printing works on, the eleven kinds of
// printed output, and F6 to F9 for the categories, the two setup screens and Initialize.
#pragma once
#include <functional>
#include <vector>

#include "printing/print_job.h"

namespace q {

struct Session;

using PrintAction = std::function<void(Session&, Attended)>;

// A job of the menu: the name the command line gives it, its item, and what it runs.
struct PrintMenuJob {
  const char* name;
  int row, col;
  const char* label;
  PrintAction run;
};

// The menu's jobs, in the order its arrows visit them.
const std::vector<PrintMenuJob>& print_menu_jobs();

void RPT_MENU(Session& s);

}  // namespace q
