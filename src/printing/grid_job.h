// The PDF printer's alignment grid as a print job: one page on the system's paper, drawn
// with the nudge being set, sent where setup says as every job's output is.
#pragma once

#include <functional>
#include <string>

namespace q {

struct Session;
struct Nudge;

void PRT_GRID(Session& s, const Nudge& nudge);

// A one-page PDF that `make` draws (the grid, a stock's outline sheet) sent where setup says;
// a drawing that fails is said on the status line and nothing is sent.
void print_one_page_pdf(Session& s, const std::function<std::string()>& make);

}  // namespace q
