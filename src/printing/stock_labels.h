// Labels, envelopes and outline sheets on a stock of the label database, on the PDF printer:
// each address set inside its own label (or the addressing zone of its envelope) at the
// largest size up to 12 points at which it fits.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "pdf/label_templates.h"
#include "pdf/pdf_document.h"
#include "printing/print_job.h"

namespace q {

struct Session;

// What a job printed, and whether the user stopped it (Esc, or Ctrl+C on the command line).
struct StockRun {
  long printed = 0;
  bool stopped = false;
};

// Labels of the selected names (or copies of the name in the buffer, as `take` gives them),
// across then down, sheet after sheet, the first sheet from label `start` (1 for the first),
// the labels before it left blank.
StockRun print_sheet_labels(Session& s, const LabelTemplate& t, int start, const std::function<bool()>& take);
// An envelope of `paper`, landscape, for each name `take` gives: the return address at the
// top left (when setup says to print it), the address in the addressing zone.
StockRun print_stock_envelopes(Session& s, const PaperEntry& paper, const std::function<bool()>& take);
// The outline sheet of the stock, drawn with the nudge.
void print_outline_sheet(Session& s, const LabelTemplate& t, const Nudge& nudge);

// The label stock chosen in setup for format 8; nothing, with the status line saying so, when
// none is chosen or the database no longer has it.
const LabelTemplate* chosen_label_stock(Session& s);
// The stock of that name; nothing, with the status line saying so, when the database no
// longer has it.
const LabelTemplate* stock_on_file(Session& s, const std::string& name);
// The envelope chosen in setup, when there is one.
std::optional<PaperEntry> chosen_envelope(const Session& s);

// The labels job of label format 8 from the print menu or the browse: asks "Start at
// label:" (and the copies, for the name in the buffer), then prints.
void SHEET_LBLS(Session& s, PrtMode mode);
// The same on stock `t`: format 8's, or the stock chosen for custom labels.
void labels_on_stock(Session& s, const LabelTemplate& t, PrtMode mode);

}  // namespace q
