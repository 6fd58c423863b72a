/*
 * Finds the country that a written name stands for. A table row pairs one Country with its names
 * in a single string divided by bars; the first lookup splits these strings into a flat list of
 * name and country pairs, and lookups search that list from the front. The list holds views and
 * pointers into the constant table, not copies, so a result stays valid for the whole run and the
 * caller must not free it.
 */
#include "exchange/countries.h"

#include <string>
#include <vector>

#include "exchange/text_view.h"

namespace q {

namespace {

struct Entry {
  Country country;
  // A new form goes in with a bar and no blanks around it: the string is split at the bars and the
  // pieces are not trimmed.
  const char* names;  // UTF-8, separated by "|": English, official and native forms
};

// The countries whose names, in English or in their own language, are longer than the
// ZIP/Country field, and those whose post writes the postcode after the town. A short
// English name where one fits ("GERMANY", "CZECHIA"), else the ISO 3166 code ("NL").
// Everywhere else the postcode comes first ("10623 BERLIN", "75008 PARIS").
constexpr Entry kCountries[] = {
    {{"AF"}, "Afghanistan"},
    {{"AG"}, "Antigua and Barbuda"},
    {{"AUSTRALIA", true}, "Australia|Commonwealth of Australia"},
    {{"BA"}, "Bosnia and Herzegovina|Bosna i Hercegovina"},
    {{"BF"}, "Burkina Faso"},
    {{"BRAZIL", true}, "Brazil|Brasil|Federative Republic of Brazil"},
    {{"CANADA", true}, "Canada"},
    {{"CD"}, "Democratic Republic of the Congo|Congo, The Democratic Republic of the|DR Congo"},
    {{"CF"}, "Central African Republic"},
    {{"CH"}, "Switzerland|Swiss Confederation|Confoederatio Helvetica|Schweizerische Eidgenossenschaft"},
    {{"CHINA", true}, "China|People's Republic of China"},
    {{"CI"}, "Ivory Coast|Côte d'Ivoire|Cote d'Ivoire"},
    {{"CZECHIA"}, "Czech Republic|Česká republika|Česko"},
    {{"DO"}, "Dominican Republic|República Dominicana"},
    {{"EGYPT", true}, "Egypt"},
    {{"SV"}, "El Salvador"},
    {{"GERMANY"}, "Deutschland|Federal Republic of Germany|Bundesrepublik Deutschland"},
    {{"GQ"}, "Equatorial Guinea"},
    {{"GW"}, "Guinea-Bissau"},
    {{"HONG KONG", true}, "Hong Kong|Hong Kong SAR|Hong Kong SAR China"},
    {{"HUNGARY"}, "Magyarország"},
    {{"INDIA", true}, "India|Republic of India"},
    {{"INDONESIA", true}, "Indonesia"},
    {{"IRELAND", true}, "Ireland|Republic of Ireland|Éire"},
    {{"JAPAN", true}, "Japan"},
    {{"KN"}, "Saint Kitts and Nevis"},
    {{"KOREA", true}, "South Korea|Korea, Republic of|Republic of Korea"},
    {{"LI"}, "Liechtenstein"},
    {{"LC"}, "Saint Lucia"},
    {{"MK"}, "North Macedonia|Macedonia"},
    {{"NL"}, "Netherlands|The Netherlands|Kingdom of the Netherlands"},
    {{"NEW ZEALAND", true}, "New Zealand|Aotearoa"},
    {{"PG"}, "Papua New Guinea"},
    {{"PH"}, "Philippines|Republic of the Philippines|Pilipinas"},
    {{"RUSSIA", true}, "Russia|Russian Federation"},
    {{"SA", true}, "Saudi Arabia|Kingdom of Saudi Arabia"},
    {{"SB"}, "Solomon Islands"},
    {{"SINGAPORE", true}, "Singapore|Republic of Singapore"},
    {{"SL"}, "Sierra Leone"},
    {{"SS"}, "South Sudan"},
    {{"ST"}, "Sao Tome and Principe|São Tomé and Príncipe"},
    {{"TAIWAN", true}, "Taiwan|Republic of China"},
    {{"THAILAND", true}, "Thailand|Kingdom of Thailand"},
    {{"TM"}, "Turkmenistan"},
    {{"TL"}, "Timor-Leste|East Timor"},
    {{"TT"}, "Trinidad and Tobago"},
    {{"UAE"}, "United Arab Emirates"},
    {{"UK", true}, "United Kingdom|UK|Great Britain|United Kingdom of Great Britain and Northern Ireland|"
                   "England|Scotland|Wales|Northern Ireland"},
    {{"UKRAINE", true}, "Ukraine"},
    {{"VC"}, "Saint Vincent and the Grenadines"},
    {{"VA"}, "Vatican City|Holy See|Vatican City State"},
    {{"VIETNAM", true}, "Vietnam|Viet Nam|Việt Nam|Socialist Republic of Viet Nam"},
    {{"ZA", true}, "South Africa|Republic of South Africa|Suid-Afrika"},
};

struct Named {
  std::string_view name;
  // Points into kCountries, which lives as long as the program.
  const Country* country;
};

// Every name of the table.
std::vector<Named> all_names() {
  std::vector<Named> all;
  for (const Entry& e : kCountries) {
    // "Brazil|Brasil|Federative Republic of Brazil" gives three entries, all pointing to the one
    // BRAZIL country.
    std::string_view names = e.names;
    for (;;) {
      const size_t bar = names.find('|');
      all.push_back({names.substr(0, bar), &e.country});
      // The last name has no bar after it, and substr has then taken all that was left. The loop
      // must end here: npos + 1 wraps round to 0, so remove_prefix would take nothing off and the
      // same name would be added without end.
      if (bar == std::string_view::npos) break;
      names.remove_prefix(bar + 1);
    }
  }
  return all;
}

}  // namespace

const Country* country_named(std::string_view name) {
  // Built once, at the first call, and kept for the later ones.
  static const std::vector<Named> names = all_names();
  name = trim(name);
  // The table's name is UTF-8 and the caller's CP437, so the two arguments are not
  // interchangeable. The first match wins, so a name listed under two countries would give the
  // upper one.
  for (const Named& n : names)
    if (same_letters(n.name, name)) return n.country;
  return nullptr;
}

}  // namespace q
