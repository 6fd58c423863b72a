/*
 * Splits a text file into topics held in a map, and finds that file by trying the installed place,
 * then the configured one, then the source tree.
 */
#include "platform/help.h"

#include <fstream>
#include <unistd.h>

namespace q {

void Help::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line, topic, text;
  auto flush = [&] {
    // Text before the first "@" line has no topic and is not stored.
    if (topic.empty()) return;
    while (!text.empty() && (text.back() == '\n')) text.pop_back();
    // A topic that appears again, in this file or a later load, replaces the earlier text.
    topics_[topic] = text;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '@') {
      flush();
      topic = line.substr(1);
      text.clear();
    } else if (!topic.empty()) {
      text += line + "\n";
    }
  }
  // No "@" line follows the last topic, so it is stored here.
  flush();
}

std::optional<std::string> Help::text(const std::string& topic) const {
  auto it = topics_.find(topic);
  if (it == topics_.end()) return std::nullopt;
  return it->second;
}

std::filesystem::path Help::default_file() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // An installed program: P/bin/quillory with its help in P/share/quillory.
    fs::path installed = self.parent_path().parent_path() / "share" / "quillory" / "quillory.hlp";
    if (fs::exists(installed)) return installed;
  }
  fs::path configured = fs::path(QUILLORY_HELP_DIR) / "quillory.hlp";
  if (fs::exists(configured)) return configured;
  return fs::path(QUILLORY_SOURCE_HELP_DIR) / "quillory.hlp";
}

}  // namespace q
