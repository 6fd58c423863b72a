// The outline sheet: one page of a label stock with every label's outline and its number,
// to hold against a sheet of labels. The first label also names the stock and the nudge it
// was printed with. The nudge moves and scales it as it does every page.
#pragma once
#include <ctime>
#include <string>

#include "pdf/label_sheet.h"
#include "pdf/pdf_document.h"

namespace q {

Page outline_page(const LabelTemplate& t, const Nudge& nudge);
// The sheet as a PDF document of one page.
std::string outline_sheet(const LabelTemplate& t, const Nudge& nudge, std::time_t created);

}  // namespace q
