#include "printing/grid_job.h"

#include <string>
#include <utility>

#include "data/session.h"
#include "pdf/alignment_grid.h"
#include "platform/screen.h"
#include "printing/print_job.h"

namespace q {

void PRT_GRID(Session& s, const Nudge& nudge) {
  std::string pdf;
  try {
    pdf = alignment_grid(system_paper(), nudge, creation_time());
  } catch (const PdfError& e) {
    set_status(s, e.what());
    s.scr.beep();
    return;
  }
  PrintJob job(s, MadePdf{std::move(pdf), 1});
  job.close();
}

}  // namespace q
