// Blocking and scoring of duplicate candidates.
#include "match/matcher.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "data/text.h"
#include "match/nicknames.h"
#include "match/normalise.h"
#include "match/similarity.h"

namespace q::match {

namespace {

// Below this a family or given name is another one, not a slip of the keys; with the same
// address, the same phone and the same family name, a given name may be further off.
constexpr double kSameWord = 0.85;
constexpr double kSameGivenAtHome = 0.7;

double spelt_alike(std::string_view a, std::string_view b) {
  const double jw = jaro_winkler(a, b);
  return std::max(jw, one_slip(a, b) && std::min(a.size(), b.size()) > 1 ? 0.9 : 0.0);
}

// How well two given names can name one person, 0-1: 1 equal, less for a nickname, an
// initial, a typing slip (of the name or of one of its nicknames) or a name missing on one
// side; 0 for two names that are two people's.
double given_alike(std::string_view a, std::string_view b) {
  if (a == b) return 1.0;
  if (a.empty() || b.empty()) return 0.75;
  if (a.size() == 1 || b.size() == 1) {
    const char initial = a.size() == 1 ? a[0] : b[0];
    if (a[0] == b[0]) return 0.9;
    for (std::string_view alias : aliases(a.size() == 1 ? b : a))  // B. for William (Bill)
      if (alias[0] == initial) return 0.85;
    return 0.0;
  }
  if (nicknames(a, b)) return 0.95;
  const bool known_a = known_given_name(a), known_b = known_given_name(b);
  if (known_a && known_b) return 0.0;  // Mary and Mark
  double best = spelt_alike(a, b);
  for (std::string_view alias : aliases(known_a ? a : b))  // Chrris for Christopher
    best = std::max(best, 0.95 * spelt_alike(alias, known_a ? b : a));
  return best;
}

double family_alike(std::string_view a, std::string_view b) {
  if (a == b) return a.empty() ? 0.0 : 1.0;
  if (a.empty() || b.empty()) return 0.0;
  if (a.size() == 1 || b.size() == 1) return a[0] == b[0] ? 0.8 : 0.0;  // S. for Smith
  return spelt_alike(a, b);
}

// The names' likeness, 0-1: given names weigh less than family names; either entry may have
// the two swapped. 0 when they cannot be one person. `at_home`: the same address and phone.
double names_alike(const Prepared& a, const Prepared& b, bool at_home) {
  auto alike = [&](std::string_view given_a, std::string_view given_b, std::string_view family_a,
                   std::string_view family_b) {
    const double family = family_alike(family_a, family_b);
    if (family < kSameWord) return 0.0;
    const double given = given_alike(given_a, given_b);
    const double least = at_home && family >= 0.95 ? kSameGivenAtHome : kSameWord;
    return given >= least ? 0.4 * given + 0.6 * family : 0.0;
  };
  const double straight = alike(a.first, b.first, a.last, b.last);
  if (straight > 0) return straight;
  return std::max(alike(a.first, b.last_word, a.last, b.first_joined),
                  alike(b.first, a.last_word, b.last, a.first_joined));
}

// Same place: the same ZIP, or, where one has none, the same city.
bool same_place(const Prepared& a, const Prepared& b) {
  if (a.place == b.place) return !a.place.empty();
  return a.zip5.empty() != b.zip5.empty();  // one lost its ZIP: the street must tell
}

// One address: the same house number and street (allowing a slip) at the same place, and no
// two different apartments.
bool same_address(const Prepared& a, const Prepared& b) {
  if (a.street.empty() || b.street.empty() || a.number != b.number) return false;
  if (!a.unit.empty() && !b.unit.empty() && a.unit != b.unit) return false;
  return same_place(a, b) && (a.street == b.street || jaro_winkler(a.street, b.street) >= kSameWord);
}

// +1 when the two share a phone number, -1 when both have numbers and share none, else 0.
int phones(const Prepared& a, const Prepared& b) {
  if (a.phones.empty() || b.phones.empty()) return 0;
  for (const std::string& x : a.phones)
    for (const std::string& y : b.phones) {
      // Seven digits written without the area code are the same number.
      const size_t n = std::min(x.size(), y.size());
      if (x.compare(x.size() - n, n, y, y.size() - n, n) == 0) return 1;
    }
  return -1;
}

// `least`: a score below it may be given as 0 (a namesake elsewhere is not looked at closer).
int score(const Prepared& a, const Prepared& b, Level level, int least = 0) {
  const bool address = same_address(a, b);
  const int phone = phones(a, b);
  if (!address && phone <= 0 && least > 40) return 0;
  const double name = names_alike(a, b, address && phone > 0);
  int person = 0;
  if (name > 0) {
    if (address)
      person = int(60 + 40 * name + 0.5) - (phone < 0 ? 5 : 0);
    else if (phone > 0)
      person = int(50 + 40 * name + 0.5);  // moved house, kept the phone
    else
      person = int(40 * name + 0.5);  // a namesake elsewhere
  }
  if (level == Level::Person || !address) return person;
  const double family = family_alike(a.last, b.last);
  return std::max(person, int(80 + 10 * family + (phone > 0 ? 10 : 0) + 0.5));
}

// ---- blocking ---------------------------------------------------------------------------------

uint64_t hash(std::string_view s, uint64_t h) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
  return (h ^ 0xFF) * 0x100000001B3ull;  // ends each part, so "AB"+"C" is not "A"+"BC"
}
constexpr uint64_t kSeed = 0xCBF29CE484222325ull;

// The blocks a name falls in: its place and family-name sound, its address, its phones.
void block_keys(const Prepared& p, std::vector<uint64_t>& out) {
  out.clear();
  if (!p.last_code.empty()) out.push_back(hash(p.last_code, hash(p.place, kSeed + 1)));
  if (!p.street.empty())
    out.push_back(hash(std::string_view(p.street).substr(0, 3), hash(p.number, hash(p.place, kSeed + 2))));
  for (const std::string& ph : p.phones) out.push_back(hash(ph, kSeed + 3));
}

// A block larger than this is compared only between neighbours in the order of its names
// (a million names in one ZIP would else be a million squared).
constexpr size_t kWholeBlock = 200;
constexpr size_t kNeighbours = 40;

// `ids` is room kept from block to block.
void pairs_of_block(const std::vector<std::pair<uint64_t, uint32_t>>& keys, size_t from, size_t to,
                    const std::vector<Prepared>& prep, std::vector<uint32_t>& ids,
                    std::vector<uint64_t>& out) {
  ids.clear();
  for (size_t i = from; i < to; ++i) ids.push_back(keys[i].second);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  size_t reach = ids.size();
  if (ids.size() > kWholeBlock) {
    std::sort(ids.begin(), ids.end(), [&](uint32_t x, uint32_t y) {
      return std::tie(prep[x].last, prep[x].first, x) < std::tie(prep[y].last, prep[y].first, y);
    });
    reach = kNeighbours;
  }
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size() && j <= i + reach; ++j) {
      const uint32_t x = std::min(ids[i], ids[j]), y = std::max(ids[i], ids[j]);
      out.push_back(uint64_t(x) << 32 | y);
    }
}

// Runs work(begin, end, part) over [0, n) in as many parts as the machine has cores.
template <class Work>
void in_parts(size_t n, Work work) {
  const size_t parts = n < 4096 ? 1 : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (size_t k = 1; k < parts; ++k) threads.emplace_back(work, n * k / parts, n * (k + 1) / parts, k);
  work(0, n / parts, size_t(0));
  for (std::thread& t : threads) t.join();
}

uint64_t pair_key(size_t a, size_t b) { return uint64_t(std::min(a, b)) << 32 | std::max(a, b); }

// An entry is one person: matching two entries that are two people (they do not match each
// other), it is only the one it matches best (Robcrta beside Robert and Roberta). `pairs`
// come best first.
std::vector<Pair> one_person_each(const std::vector<Pair>& pairs) {
  std::unordered_set<uint64_t> all;
  for (const Pair& p : pairs) all.insert(pair_key(p.a, p.b));
  std::unordered_map<size_t, std::vector<Pair>> kept_of;
  std::vector<Pair> kept;
  for (const Pair& p : pairs) {
    auto beaten = [&](size_t x, size_t y) {
      auto it = kept_of.find(x);
      if (it == kept_of.end()) return false;
      for (const Pair& q : it->second) {
        const size_t z = q.a == x ? q.b : q.a;
        if (q.score > p.score && !all.contains(pair_key(z, y))) return true;
      }
      return false;
    };
    if (beaten(p.a, p.b) || beaten(p.b, p.a)) continue;
    kept_of[p.a].push_back(p);
    kept_of[p.b].push_back(p);
    kept.push_back(p);
  }
  return kept;
}

}  // namespace

int score(const NameRec& a, const NameRec& b, Level level) {
  return score(prepare(a), prepare(b), level);
}

std::vector<Pair> find_pairs(const std::vector<NameRec>& names, Level level, int threshold) {
  std::vector<Prepared> prep(names.size());
  in_parts(names.size(), [&](size_t from, size_t to, size_t) {
    for (size_t i = from; i < to; ++i) prep[i] = prepare(names[i]);
  });

  std::vector<std::pair<uint64_t, uint32_t>> keys;
  keys.reserve(names.size() * 3);
  std::vector<uint64_t> mine;
  for (size_t i = 0; i < prep.size(); ++i) {
    block_keys(prep[i], mine);
    for (uint64_t k : mine) keys.emplace_back(k, uint32_t(i));
  }
  std::sort(keys.begin(), keys.end());

  std::vector<uint64_t> candidates;
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j].first == keys[i].first) ++j;
    if (j - i > 1) pairs_of_block(keys, i, j, prep, ids, candidates);
    i = j;
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  std::vector<std::vector<Pair>> found(std::max(1u, std::thread::hardware_concurrency()));
  in_parts(candidates.size(), [&](size_t from, size_t to, size_t part) {
    for (size_t i = from; i < to; ++i) {
      const size_t a = candidates[i] >> 32, b = candidates[i] & 0xFFFFFFFFu;
      const int s = score(prep[a], prep[b], level, threshold);
      if (s >= threshold) found[part].push_back({a, b, s});
    }
  });
  std::vector<Pair> pairs;
  for (const auto& f : found) pairs.insert(pairs.end(), f.begin(), f.end());
  std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
    return std::tie(y.score, x.a, x.b) < std::tie(x.score, y.a, y.b);
  });
  return level == Level::Person ? one_person_each(pairs) : pairs;
}

bool differs(const NameRec& a, const NameRec& b, const NameField& f) {
  if (!f.text) return a.*f.date != b.*f.date;
  return upper(clipped(a.*f.text)) != upper(clipped(b.*f.text));
}

}  // namespace q::match
