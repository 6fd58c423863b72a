// man_to_usage PAGE HEADER NAME: turns a manual page into the text its program prints for
// --help, as a C++ header defining the string NAME, so that the two never tell different
// stories. The page keeps to a small part of man(7), written line for line as the help
// shows it (no filling): the SYNOPSIS lines become "Usage: ..." lines, each other section its
// heading and its lines indented by 2, a .TP tag by 2 and its paragraph by 6. NAME is left
// out. Any other request or escape fails the build, so the page stays within what this reads.
#include <fstream>
#include <iostream>
#include <string>

namespace {

struct Bad {
  std::string why;
};

// The text of a line with its font changes, hyphens and special characters made plain.
std::string plain(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out += line[i];
      continue;
    }
    const std::string rest = line.substr(i + 1);
    auto take = [&](const char* escape, const char* text) {
      if (!rest.starts_with(escape)) return false;
      out += text;
      i += std::string(escape).size();
      return true;
    };
    if (take("fB", "") || take("fI", "") || take("fR", "") || take("fP", "") || take("-", "-") ||
        take("&", "") || take("e", "\\") || take("(aq", "'") || take("(lq", "\"") ||
        take("(rq", "\"") || take("(em", "--") || take(" ", " ") || take("~", " "))
      continue;
    throw Bad{"unknown escape in: " + line};
  }
  return out;
}

std::string unquoted(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::string usage(std::istream& page) {
  std::string out, line, section;
  int indent = 2;
  bool tag_next = false, first_synopsis = true;
  auto emit = [&](const std::string& text) {
    if (section == "NAME") return;
    if (section == "SYNOPSIS") {
      out += (first_synopsis ? "Usage: " : "       ") + text + "\n";
      first_synopsis = false;
    } else if (tag_next) {
      out += "  " + text + "\n";
      tag_next = false;
      indent = 6;
    } else {
      out += (text.empty() ? "" : std::string(size_t(indent), ' ') + text) + "\n";
    }
  };
  while (std::getline(page, line)) {
    if (line.empty() || line[0] != '.') {
      emit(plain(line));
      continue;
    }
    const std::string request = line.substr(1, line.find(' ') - 1);
    const std::string arg = line.find(' ') == std::string::npos ? "" : unquoted(line.substr(line.find(' ') + 1));
    if (request == "\\\"" || request == "TH" || request == "nf" || request == "fi" ||
        request == "EX" || request == "EE" || request == "br") {
      continue;
    } else if (request == "SH") {
      section = arg;
      indent = 2;
      if (section != "NAME" && section != "SYNOPSIS") out += "\n" + section + "\n";
    } else if (request == "PP" || request == "P") {
      indent = 2;
      emit("");
    } else if (request == "TP") {
      tag_next = true;
    } else if (request == "B" || request == "I") {
      emit(plain(arg));
    } else {
      throw Bad{"unknown request in: " + line};
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: man_to_usage PAGE HEADER NAME\n";
    return 2;
  }
  std::ifstream page(argv[1]);
  if (!page) {
    std::cerr << "man_to_usage: cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    const std::string text = usage(page);
    std::ofstream header(argv[2]);
    header << "// Made from " << argv[1] << " by man_to_usage: edit the page, not this.\n"
           << "#pragma once\n\ninline constexpr const char " << argv[3] << "[] = R\"USAGE("
           << text << ")USAGE\";\n";
    if (!header.flush()) {
      std::cerr << "man_to_usage: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const Bad& b) {
    std::cerr << "man_to_usage: " << argv[1] << ": " << b.why << "\n";
    return 1;
  }
}
