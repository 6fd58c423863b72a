// Help texts by topic, kept in a text file beside the program.
// File format: a line "@TOPIC" starts a topic; the lines up to the next "@" line are its text.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace q {

class Help {
 public:
  // Loads the topics file; a missing file just means no topics.
  void load(const std::filesystem::path& file);
  void add(const std::string& topic, const std::string& text) { topics_[topic] = text; }
  std::optional<std::string> text(const std::string& topic) const;

  // Where the installed program finds its help: beside the binary's share folder, else the
  // source tree's help folder.
  static std::filesystem::path default_file();

 private:
  std::map<std::string, std::string> topics_;
};

}  // namespace q
