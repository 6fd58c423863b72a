// The stocks of the PDF printer: a window listing the products of the label database (or
// its envelopes), narrowed as words are typed, and a form for a stock of the user's own by
// its size.
#pragma once
#include <optional>
#include <string>

namespace q {

struct Session;

// The picker, opened at the stock named `current` when it is listed. Enter takes the stock
// under the bar, Esc leaves it unchanged; F2 opens the form for a new stock by its size.
// Returns the name of the stock taken ("Avery L7160").
std::optional<std::string> PICK_STOCK(Session& s, const std::string& current);
// The same for custom labels, with a first line that takes no stock: "" for it.
std::optional<std::string> PICK_CUSTOM_STOCK(Session& s, const std::string& current);
// The envelopes of the database, and one of the size typed as width x height in mm ("110x220"),
// with a first line that takes none (the classic envelope): "" for it.
std::optional<std::string> PICK_ENVELOPE(Session& s, const std::string& current);
// The form for a stock by its size, saved as a user template; its name once saved.
std::optional<std::string> NEW_STOCK(Session& s);

}  // namespace q
