// Text from other programs into the system's UTF-8: kept as written, whatever its charset.
#include <gtest/gtest.h>

#include <string>

#include "exchange/charsets.h"

namespace q {
namespace {

// Runs byte strings in several charsets through three converters, chosen by a function pointer in
// each case, and compares the UTF-8 they append with literals.
TEST(Charsets, TextOfEveryCharsetIsKeptAsWritten) {
  struct Case {
    const char* what;
    void (*append)(std::string&, std::string_view);
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"UTF-8 as it is", append_undeclared, "Łukasz Wałęsa, Иван, 山田, Œuvre “x” 😀",
       "Łukasz Wałęsa, Иван, 山田, Œuvre “x” 😀"},
      {"accents typed apart join their letters", append_undeclared, "e\u0301te\u0301 Nguye\u0302\u0303n",
       "été Nguyễn"},
      {"not UTF-8: the Windows code page", append_undeclared, "M\xFCller \x93hi\x94 \x80",
       "Müller “hi” €"},
      {"the Windows code page", append_windows1252, "Fran\xE7ois \x8C\x9C \xDF", "François Œœ ß"},
      {"code page 437, line ends kept", append_cp437_text, "M\x81ller \x8Fngstr\x94m \xC9\xCD\r\n",
       "Müller Ångström ╔═\r\n"},
  };
  for (const Case& c : cases) {
    // The bracket stands in the string before the call, so a converter that replaced the text
    // instead of appending to it would fail the comparison.
    std::string out = "[";
    c.append(out, c.in);
    EXPECT_EQ(out, std::string("[") + c.out) << c.what;
  }
}

}  // namespace
}  // namespace q
