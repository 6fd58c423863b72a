#include "printing/grid_job.h"

#include <string>
#include <utility>

#include "data/session.h"
#include "pdf/alignment_grid.h"
#include "platform/screen.h"
#include "printing/print_job.h"

namespace q {

void PRT_GRID(Session& s, const Nudge& nudge) {
  print_one_page_pdf(s, [&] { return alignment_grid(system_paper(), nudge, creation_time()); });
}

void print_one_page_pdf(Session& s, const std::function<std::string()>& make) {
  std::string pdf;
  try {
    pdf = make();
  } catch (const PdfError& e) {
    set_status(s, e.what());
    s.scr.beep();
    return;
  }
  PrintJob job(s, MadePdf{std::move(pdf), 1});
  job.close();
}

}  // namespace q
