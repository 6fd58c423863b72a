// The command line of label stocks: `quillory stocks [WORD...]` lists the label products of
// the database that match every word, and `quillory print labels|envelopes|outlines` prints
// the names as PDF on a stock (--stock NAME, else the one chosen in setup) from a given
// label (--start N).
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/cli.h"

namespace q {

struct Session;

// Takes the arguments when their command is `stocks` or `print`; false when it is another.
bool parse_stock_command(const std::vector<std::string>& args, CommandLine& cl);
// The stocks matching the words, one a line; the template files left out on `err`.
int list_stocks(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
// A print job of the print menu's (labels, envelopes) as a print on the stock chosen in setup.
CommandLine stock_print(const CommandLine& cl);
// A print job of the command line on the session's names.
int print_on_stock(Session& s, const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace q
