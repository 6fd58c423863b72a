/*
 * Loads, stores and checks the nudge. Reading starts from the default and lets each line change
 * one value, kept only if the whole nudge passes the range test. Writing doesn't apply that test,
 * and rounds offsets to one decimal.
 */
#include "pdf/nudge_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/posix.h"

namespace q {

namespace fs = std::filesystem;

bool nudge_in_range(const Nudge& n) {
  return std::isfinite(n.right_mm) && std::isfinite(n.down_mm) &&
         std::fabs(n.right_mm) <= kMostOffsetMm && std::fabs(n.down_mm) <= kMostOffsetMm &&
         n.scale_percent >= kLeastScale && n.scale_percent <= kMostScale;
}

bool nudge_keeps_page(const Nudge& n, const PaperSize& paper) {
  // On paper 210 mm wide, 102% gives 214.2 mm, so `right` may be at most 0.8 mm before the far
  // edge passes the 5 mm allowed.
  const double give = from_mm(5), right = from_mm(n.right_mm), down = from_mm(n.down_mm);
  const double scale = n.scale_percent / 100.0;
  return right >= -give && down >= -give && paper.width * scale + right <= paper.width + give &&
         paper.height * scale + down <= paper.height + give;
}

Nudge read_nudge(const fs::path& data_dir) {
  Nudge n;
  std::ifstream in(data_dir / kNudgeFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    double value = 0;
    if (!(words >> word >> value)) continue;
    Nudge tried = n;
    // The size test comes before the conversion, which is undefined for a double beyond int's
    // range; 100.5 is ignored, not cut to 100.
    if (word == "right") tried.right_mm = value;
    else if (word == "down") tried.down_mm = value;
    else if (word == "scale" && value == std::floor(value) && std::fabs(value) < 1e6) tried.scale_percent = int(value);
    if (nudge_in_range(tried)) n = tried;
  }
  return n;
}

bool write_nudge(const fs::path& data_dir, const Nudge& nudge, std::string& error) {
  char text[96];
  std::snprintf(text, sizeof text, "right %.1f\ndown %.1f\nscale %d\n", nudge.right_mm,
                nudge.down_mm, nudge.scale_percent);
  if (replace_file(data_dir / kNudgeFile, text)) return true;
  error = std::string(kNudgeFile) + ": " + errno_text(errno);
  return false;
}

}  // namespace q
