/*
 * Turns the ways people write a country into its two-letter code, and such a code back into an
 * English name. Both directions read one constant array of rows: free text goes through a hash map
 * built from that array on first use, while a code is looked for in the rows themselves. One
 * folding function makes the map's keys and also folds the text being looked up, so the two must
 * go on sharing it. A caller who has free text and wants the standard name runs both in turn: "uk"
 * gives GB, and GB gives "United Kingdom".
 */
#include "contacts/country.h"

#include <string>
#include <unordered_map>

#include "platform/text.h"

namespace {

// The rows of kCountries fill these members by position, and all four have the same type, so the
// compiler would not notice if two were swapped here but not in the rows. The strings are literals
// that last as long as the program, which is why the lookups can hand out these pointers without
// copying and callers have nothing to free.
struct Country {
  // What country_code returns whichever spelling matched, so its results are in the capitals used
  // here. It is also the one field country_name searches.
  const char* code;    // alpha-2
  // Serves as a key only: "gbr" finds GB through it, but neither lookup returns it and
  // country_name does not accept it.
  const char* code3;   // alpha-3
  // Both a key and the text country_name returns, so rewording it changes what is recognised as
  // well as what is shown. To keep an old wording findable, move it to the other names, as
  // "Russia" stands beside "Russian Federation".
  const char* name;    // the English short name, as an address shows it
  // Empty when there are none, but not null, since a string_view is made from it. A bar in front
  // or two in a row would add an empty name: "A||B" gives "a", "" and "b", and country_code would
  // then find a country for empty text. A bar at the end adds nothing.
  const char* others;  // other names, '|' between them
};

// ISO 3166-1 (the names as the iso-codes project gives them, with the
// common short names where it has one), and the other names addresses
// often use.
const Country kCountries[] = {
    {"AD", "AND", "Andorra", "Principality of Andorra"},
    {"AE", "ARE", "United Arab Emirates", ""},
    {"AF", "AFG", "Afghanistan", "Islamic Republic of Afghanistan"},
    {"AG", "ATG", "Antigua and Barbuda", ""},
    {"AI", "AIA", "Anguilla", ""},
    {"AL", "ALB", "Albania", "Republic of Albania"},
    {"AM", "ARM", "Armenia", "Republic of Armenia"},
    {"AO", "AGO", "Angola", "Republic of Angola"},
    {"AQ", "ATA", "Antarctica", ""},
    {"AR", "ARG", "Argentina", "Argentine Republic"},
    {"AS", "ASM", "American Samoa", ""},
    {"AT", "AUT", "Austria", "Republic of Austria|Österreich"},
    {"AU", "AUS", "Australia", ""},
    {"AW", "ABW", "Aruba", ""},
    {"AX", "ALA", "Åland Islands", ""},
    {"AZ", "AZE", "Azerbaijan", "Republic of Azerbaijan"},
    {"BA", "BIH", "Bosnia and Herzegovina", "Republic of Bosnia and Herzegovina"},
    {"BB", "BRB", "Barbados", ""},
    {"BD", "BGD", "Bangladesh", "People's Republic of Bangladesh"},
    {"BE", "BEL", "Belgium", "Kingdom of Belgium|België|Belgique"},
    {"BF", "BFA", "Burkina Faso", ""},
    {"BG", "BGR", "Bulgaria", "Republic of Bulgaria"},
    {"BH", "BHR", "Bahrain", "Kingdom of Bahrain"},
    {"BI", "BDI", "Burundi", "Republic of Burundi"},
    {"BJ", "BEN", "Benin", "Republic of Benin"},
    {"BL", "BLM", "Saint Barthélemy", ""},
    {"BM", "BMU", "Bermuda", ""},
    {"BN", "BRN", "Brunei Darussalam", ""},
    {"BO", "BOL", "Bolivia", "Bolivia, Plurinational State of|Plurinational State of Bolivia"},
    {"BQ", "BES", "Bonaire, Sint Eustatius and Saba", ""},
    {"BR", "BRA", "Brazil", "Federative Republic of Brazil|Brasil"},
    {"BS", "BHS", "Bahamas", "Commonwealth of the Bahamas"},
    {"BT", "BTN", "Bhutan", "Kingdom of Bhutan"},
    {"BV", "BVT", "Bouvet Island", ""},
    {"BW", "BWA", "Botswana", "Republic of Botswana"},
    {"BY", "BLR", "Belarus", "Republic of Belarus"},
    {"BZ", "BLZ", "Belize", ""},
    {"CA", "CAN", "Canada", ""},
    {"CC", "CCK", "Cocos (Keeling) Islands", ""},
    {"CD", "COD", "Congo, The Democratic Republic of the", ""},
    {"CF", "CAF", "Central African Republic", ""},
    {"CG", "COG", "Congo", "Republic of the Congo"},
    {"CH", "CHE", "Switzerland", "Swiss Confederation|Schweiz|Suisse|Svizzera"},
    {"CI", "CIV", "Côte d'Ivoire", "Republic of Côte d'Ivoire"},
    {"CK", "COK", "Cook Islands", ""},
    {"CL", "CHL", "Chile", "Republic of Chile"},
    {"CM", "CMR", "Cameroon", "Republic of Cameroon"},
    {"CN", "CHN", "China", "People's Republic of China"},
    {"CO", "COL", "Colombia", "Republic of Colombia"},
    {"CR", "CRI", "Costa Rica", "Republic of Costa Rica"},
    {"CU", "CUB", "Cuba", "Republic of Cuba"},
    {"CV", "CPV", "Cabo Verde", "Republic of Cabo Verde"},
    {"CW", "CUW", "Curaçao", ""},
    {"CX", "CXR", "Christmas Island", ""},
    {"CY", "CYP", "Cyprus", "Republic of Cyprus"},
    {"CZ", "CZE", "Czechia", "Czech Republic|Česko"},
    {"DE", "DEU", "Germany", "Federal Republic of Germany|Deutschland"},
    {"DJ", "DJI", "Djibouti", "Republic of Djibouti"},
    {"DK", "DNK", "Denmark", "Kingdom of Denmark|Danmark"},
    {"DM", "DMA", "Dominica", "Commonwealth of Dominica"},
    {"DO", "DOM", "Dominican Republic", ""},
    {"DZ", "DZA", "Algeria", "People's Democratic Republic of Algeria"},
    {"EC", "ECU", "Ecuador", "Republic of Ecuador"},
    {"EE", "EST", "Estonia", "Republic of Estonia"},
    {"EG", "EGY", "Egypt", "Arab Republic of Egypt"},
    {"EH", "ESH", "Western Sahara", ""},
    {"ER", "ERI", "Eritrea", "the State of Eritrea"},
    {"ES", "ESP", "Spain", "Kingdom of Spain|España"},
    {"ET", "ETH", "Ethiopia", "Federal Democratic Republic of Ethiopia"},
    {"FI", "FIN", "Finland", "Republic of Finland|Suomi"},
    {"FJ", "FJI", "Fiji", "Republic of Fiji"},
    {"FK", "FLK", "Falkland Islands (Malvinas)", ""},
    {"FM", "FSM", "Micronesia, Federated States of", "Federated States of Micronesia"},
    {"FO", "FRO", "Faroe Islands", ""},
    {"FR", "FRA", "France", "French Republic"},
    {"GA", "GAB", "Gabon", "Gabonese Republic"},
    {"GB", "GBR", "United Kingdom", "United Kingdom of Great Britain and Northern Ireland|UK|U.K.|Great Britain|Britain|England|Scotland|Wales|Northern Ireland"},
    {"GD", "GRD", "Grenada", ""},
    {"GE", "GEO", "Georgia", ""},
    {"GF", "GUF", "French Guiana", ""},
    {"GG", "GGY", "Guernsey", ""},
    {"GH", "GHA", "Ghana", "Republic of Ghana"},
    {"GI", "GIB", "Gibraltar", ""},
    {"GL", "GRL", "Greenland", ""},
    {"GM", "GMB", "Gambia", "Republic of the Gambia"},
    {"GN", "GIN", "Guinea", "Republic of Guinea"},
    {"GP", "GLP", "Guadeloupe", ""},
    {"GQ", "GNQ", "Equatorial Guinea", "Republic of Equatorial Guinea"},
    {"GR", "GRC", "Greece", "Hellenic Republic|Hellas"},
    {"GS", "SGS", "South Georgia and the South Sandwich Islands", ""},
    {"GT", "GTM", "Guatemala", "Republic of Guatemala"},
    {"GU", "GUM", "Guam", ""},
    {"GW", "GNB", "Guinea-Bissau", "Republic of Guinea-Bissau"},
    {"GY", "GUY", "Guyana", "Republic of Guyana"},
    {"HK", "HKG", "Hong Kong", "Hong Kong Special Administrative Region of China"},
    {"HM", "HMD", "Heard Island and McDonald Islands", ""},
    {"HN", "HND", "Honduras", "Republic of Honduras"},
    {"HR", "HRV", "Croatia", "Republic of Croatia|Hrvatska"},
    {"HT", "HTI", "Haiti", "Republic of Haiti"},
    {"HU", "HUN", "Hungary", "Magyarország"},
    {"ID", "IDN", "Indonesia", "Republic of Indonesia"},
    {"IE", "IRL", "Ireland", "Éire"},
    {"IL", "ISR", "Israel", "State of Israel"},
    {"IM", "IMN", "Isle of Man", ""},
    {"IN", "IND", "India", "Republic of India"},
    {"IO", "IOT", "British Indian Ocean Territory", ""},
    {"IQ", "IRQ", "Iraq", "Republic of Iraq"},
    {"IR", "IRN", "Iran", "Iran, Islamic Republic of|Islamic Republic of Iran"},
    {"IS", "ISL", "Iceland", "Republic of Iceland"},
    {"IT", "ITA", "Italy", "Italian Republic|Italia"},
    {"JE", "JEY", "Jersey", ""},
    {"JM", "JAM", "Jamaica", ""},
    {"JO", "JOR", "Jordan", "Hashemite Kingdom of Jordan"},
    {"JP", "JPN", "Japan", "Nippon"},
    {"KE", "KEN", "Kenya", "Republic of Kenya"},
    {"KG", "KGZ", "Kyrgyzstan", "Kyrgyz Republic"},
    {"KH", "KHM", "Cambodia", "Kingdom of Cambodia"},
    {"KI", "KIR", "Kiribati", "Republic of Kiribati"},
    {"KM", "COM", "Comoros", "Union of the Comoros"},
    {"KN", "KNA", "Saint Kitts and Nevis", ""},
    {"KP", "PRK", "North Korea", "Korea, Democratic People's Republic of|Democratic People's Republic of Korea"},
    {"KR", "KOR", "South Korea", "Korea, Republic of|Korea"},
    {"KW", "KWT", "Kuwait", "State of Kuwait"},
    {"KY", "CYM", "Cayman Islands", ""},
    {"KZ", "KAZ", "Kazakhstan", "Republic of Kazakhstan"},
    {"LA", "LAO", "Laos", "Lao People's Democratic Republic"},
    {"LB", "LBN", "Lebanon", "Lebanese Republic"},
    {"LC", "LCA", "Saint Lucia", ""},
    {"LI", "LIE", "Liechtenstein", "Principality of Liechtenstein"},
    {"LK", "LKA", "Sri Lanka", "Democratic Socialist Republic of Sri Lanka"},
    {"LR", "LBR", "Liberia", "Republic of Liberia"},
    {"LS", "LSO", "Lesotho", "Kingdom of Lesotho"},
    {"LT", "LTU", "Lithuania", "Republic of Lithuania"},
    {"LU", "LUX", "Luxembourg", "Grand Duchy of Luxembourg"},
    {"LV", "LVA", "Latvia", "Republic of Latvia"},
    {"LY", "LBY", "Libya", ""},
    {"MA", "MAR", "Morocco", "Kingdom of Morocco"},
    {"MC", "MCO", "Monaco", "Principality of Monaco"},
    {"MD", "MDA", "Moldova", "Moldova, Republic of|Republic of Moldova"},
    {"ME", "MNE", "Montenegro", ""},
    {"MF", "MAF", "Saint Martin (French part)", ""},
    {"MG", "MDG", "Madagascar", "Republic of Madagascar"},
    {"MH", "MHL", "Marshall Islands", "Republic of the Marshall Islands"},
    {"MK", "MKD", "North Macedonia", "Republic of North Macedonia"},
    {"ML", "MLI", "Mali", "Republic of Mali"},
    {"MM", "MMR", "Myanmar", "Republic of Myanmar"},
    {"MN", "MNG", "Mongolia", ""},
    {"MO", "MAC", "Macao", "Macao Special Administrative Region of China"},
    {"MP", "MNP", "Northern Mariana Islands", "Commonwealth of the Northern Mariana Islands"},
    {"MQ", "MTQ", "Martinique", ""},
    {"MR", "MRT", "Mauritania", "Islamic Republic of Mauritania"},
    {"MS", "MSR", "Montserrat", ""},
    {"MT", "MLT", "Malta", "Republic of Malta"},
    {"MU", "MUS", "Mauritius", "Republic of Mauritius"},
    {"MV", "MDV", "Maldives", "Republic of Maldives"},
    {"MW", "MWI", "Malawi", "Republic of Malawi"},
    {"MX", "MEX", "Mexico", "United Mexican States|México"},
    {"MY", "MYS", "Malaysia", ""},
    {"MZ", "MOZ", "Mozambique", "Republic of Mozambique"},
    {"NA", "NAM", "Namibia", "Republic of Namibia"},
    {"NC", "NCL", "New Caledonia", ""},
    {"NE", "NER", "Niger", "Republic of the Niger"},
    {"NF", "NFK", "Norfolk Island", ""},
    {"NG", "NGA", "Nigeria", "Federal Republic of Nigeria"},
    {"NI", "NIC", "Nicaragua", "Republic of Nicaragua"},
    {"NL", "NLD", "Netherlands", "Kingdom of the Netherlands|Nederland|Holland|The Netherlands"},
    {"NO", "NOR", "Norway", "Kingdom of Norway|Norge"},
    {"NP", "NPL", "Nepal", "Federal Democratic Republic of Nepal"},
    {"NR", "NRU", "Nauru", "Republic of Nauru"},
    {"NU", "NIU", "Niue", ""},
    {"NZ", "NZL", "New Zealand", ""},
    {"OM", "OMN", "Oman", "Sultanate of Oman"},
    {"PA", "PAN", "Panama", "Republic of Panama"},
    {"PE", "PER", "Peru", "Republic of Peru"},
    {"PF", "PYF", "French Polynesia", ""},
    {"PG", "PNG", "Papua New Guinea", "Independent State of Papua New Guinea"},
    {"PH", "PHL", "Philippines", "Republic of the Philippines"},
    {"PK", "PAK", "Pakistan", "Islamic Republic of Pakistan"},
    {"PL", "POL", "Poland", "Republic of Poland|Polska"},
    {"PM", "SPM", "Saint Pierre and Miquelon", ""},
    {"PN", "PCN", "Pitcairn", ""},
    {"PR", "PRI", "Puerto Rico", ""},
    {"PS", "PSE", "Palestine, State of", "the State of Palestine"},
    {"PT", "PRT", "Portugal", "Portuguese Republic"},
    {"PW", "PLW", "Palau", "Republic of Palau"},
    {"PY", "PRY", "Paraguay", "Republic of Paraguay"},
    {"QA", "QAT", "Qatar", "State of Qatar"},
    {"RE", "REU", "Réunion", ""},
    {"RO", "ROU", "Romania", ""},
    {"RS", "SRB", "Serbia", "Republic of Serbia"},
    {"RU", "RUS", "Russian Federation", "Russia"},
    {"RW", "RWA", "Rwanda", "Rwandese Republic"},
    {"SA", "SAU", "Saudi Arabia", "Kingdom of Saudi Arabia"},
    {"SB", "SLB", "Solomon Islands", ""},
    {"SC", "SYC", "Seychelles", "Republic of Seychelles"},
    {"SD", "SDN", "Sudan", "Republic of the Sudan"},
    {"SE", "SWE", "Sweden", "Kingdom of Sweden|Sverige"},
    {"SG", "SGP", "Singapore", "Republic of Singapore"},
    {"SH", "SHN", "Saint Helena, Ascension and Tristan da Cunha", ""},
    {"SI", "SVN", "Slovenia", "Republic of Slovenia"},
    {"SJ", "SJM", "Svalbard and Jan Mayen", ""},
    {"SK", "SVK", "Slovakia", "Slovak Republic"},
    {"SL", "SLE", "Sierra Leone", "Republic of Sierra Leone"},
    {"SM", "SMR", "San Marino", "Republic of San Marino"},
    {"SN", "SEN", "Senegal", "Republic of Senegal"},
    {"SO", "SOM", "Somalia", "Federal Republic of Somalia"},
    {"SR", "SUR", "Suriname", "Republic of Suriname"},
    {"SS", "SSD", "South Sudan", "Republic of South Sudan"},
    {"ST", "STP", "Sao Tome and Principe", "Democratic Republic of Sao Tome and Principe"},
    {"SV", "SLV", "El Salvador", "Republic of El Salvador"},
    {"SX", "SXM", "Sint Maarten (Dutch part)", ""},
    {"SY", "SYR", "Syria", "Syrian Arab Republic"},
    {"SZ", "SWZ", "Eswatini", "Kingdom of Eswatini"},
    {"TC", "TCA", "Turks and Caicos Islands", ""},
    {"TD", "TCD", "Chad", "Republic of Chad"},
    {"TF", "ATF", "French Southern Territories", ""},
    {"TG", "TGO", "Togo", "Togolese Republic"},
    {"TH", "THA", "Thailand", "Kingdom of Thailand"},
    {"TJ", "TJK", "Tajikistan", "Republic of Tajikistan"},
    {"TK", "TKL", "Tokelau", ""},
    {"TL", "TLS", "Timor-Leste", "Democratic Republic of Timor-Leste"},
    {"TM", "TKM", "Turkmenistan", ""},
    {"TN", "TUN", "Tunisia", "Republic of Tunisia"},
    {"TO", "TON", "Tonga", "Kingdom of Tonga"},
    {"TR", "TUR", "Türkiye", "Republic of Türkiye"},
    {"TT", "TTO", "Trinidad and Tobago", "Republic of Trinidad and Tobago"},
    {"TV", "TUV", "Tuvalu", ""},
    {"TW", "TWN", "Taiwan", "Taiwan, Province of China"},
    {"TZ", "TZA", "Tanzania", "Tanzania, United Republic of|United Republic of Tanzania"},
    {"UA", "UKR", "Ukraine", ""},
    {"UG", "UGA", "Uganda", "Republic of Uganda"},
    {"UM", "UMI", "United States Minor Outlying Islands", ""},
    {"US", "USA", "United States", "United States of America|U.S.|U.S.A.|America"},
    {"UY", "URY", "Uruguay", "Eastern Republic of Uruguay"},
    {"UZ", "UZB", "Uzbekistan", "Republic of Uzbekistan"},
    {"VA", "VAT", "Holy See (Vatican City State)", ""},
    {"VC", "VCT", "Saint Vincent and the Grenadines", ""},
    {"VE", "VEN", "Venezuela", "Venezuela, Bolivarian Republic of|Bolivarian Republic of Venezuela"},
    {"VG", "VGB", "Virgin Islands, British", "British Virgin Islands"},
    {"VI", "VIR", "Virgin Islands, U.S.", "Virgin Islands of the United States"},
    {"VN", "VNM", "Vietnam", "Viet Nam|Socialist Republic of Viet Nam"},
    {"VU", "VUT", "Vanuatu", "Republic of Vanuatu"},
    {"WF", "WLF", "Wallis and Futuna", ""},
    {"WS", "WSM", "Samoa", "Independent State of Samoa"},
    {"YE", "YEM", "Yemen", "Republic of Yemen"},
    {"YT", "MYT", "Mayotte", ""},
    {"ZA", "ZAF", "South Africa", "Republic of South Africa"},
    {"ZM", "ZMB", "Zambia", "Republic of Zambia"},
    {"ZW", "ZWE", "Zimbabwe", "Republic of Zimbabwe"},
};

// The form names are compared in: ASCII letters in lowercase, dots left
// out, blanks around the name dropped and runs of blanks as one.
std::string comparable(std::string_view text) {
  // Works in one pass. A blank is not written when it is met but remembered, and goes out just
  // before the next character that is kept. So "  great   britain " becomes "great britain": the
  // two blanks in front are ignored, the three in the middle become one, and the last waits for a
  // character that does not come.
  std::string out;
  bool blank = false;
  for (char c : text) {
    // Skipping the dot without touching the blank flag makes "U.S.A." into "usa", the same key as
    // the alpha-3 code. A blank after a dot still counts, though: "U. K." becomes "u k", which is
    // not the key "uk".
    if (c == '.') continue;
    if (c == ' ' || c == '\t') {
      // Nothing written yet means this blank leads the name, so it is forgotten. Later in the
      // text, setting the flag again for each further blank is what folds a run into one.
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    // Commas, hyphens and apostrophes get here and stay, so "Korea, Republic of" is found only
    // with its comma, and names used in both word orders need an entry for each. Letters outside
    // ASCII keep their case: "España" and "ESPAÑA" make different keys.
    out.push_back(ascii_lower(c));
  }
  // Empty for text made of nothing but dots and blanks. No name in the table folds to that, so
  // such text finds no country.
  return out;
}

// Gives each folded spelling the row it belongs to, so that a lookup costs one hash instead of a
// walk through every name. The values point into kCountries, a constant array that does not move,
// and so remain valid as long as the map does.
const std::unordered_map<std::string, const Country*>& countries_by_name() {
  // A static inside the function is filled on the first call, and the language lets one thread do
  // it while others wait. The lambda, called on the spot, fills an ordinary map and returns it, so
  // the lasting one can be const and later readers need no lock.
  static const std::unordered_map<std::string, const Country*> table = [] {
    std::unordered_map<std::string, const Country*> t;
    for (const Country& c : kCountries) {
      // emplace leaves a key that is already there alone, so the earliest row keeps a spelling.
      // Within a row a repeat does no harm: "UK" and "U.K." both fold to "uk" and the second adds
      // nothing. In a new row, a name that folds to an earlier row's key would be dropped without
      // notice.
      t.emplace(comparable(c.code), &c);
      t.emplace(comparable(c.code3), &c);
      t.emplace(comparable(c.name), &c);
      std::string_view others = c.others;
      // Takes one name off the front each time round, and is skipped for a row with no other
      // names. For Austria, "Republic of Austria|Österreich" has its bar at 19: the first round
      // adds "republic of austria" and leaves "Österreich", the second finds no bar and adds that.
      while (!others.empty()) {
        size_t bar = others.find('|');
        // With no bar left, bar is npos and substr takes everything to the end, so the last name
        // needs no case of its own.
        t.emplace(comparable(others.substr(0, bar)), &c);
        // The test for npos ends the loop: npos + 1 wraps round to 0, and substr(0) would give the
        // same last name again without end.
        others = bar == std::string_view::npos ? std::string_view() : others.substr(bar + 1);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

// The whole text has to be one of the known spellings; nothing is searched for inside it. "London,
// UK" folds to "london, uk" and gives nullptr, so pass the country part of an address alone.
const char* country_code(std::string_view text) {
  const auto& table = countries_by_name();
  // The text must be folded exactly as the keys were; looked up as written, even "United Kingdom"
  // would miss, as its key is in lowercase.
  auto found = table.find(comparable(text));
  return found == table.end() ? nullptr : found->second->code;
}

// Takes codes only, without the folding country_code does. "UK" gives nullptr although it has two
// letters, because the row's code is GB; put other spellings through country_code first.
const char* country_name(std::string_view code) {
  // Turns away empty text, alpha-3 codes and codes with blanks around them before any row is read.
  if (code.size() != 2) return nullptr;
  // A plain walk over the rows is enough for two-letter comparisons, and it does not cause the map
  // to be built.
  for (const Country& c : kCountries) {
    if (equals_ascii_nocase(code, c.code)) return c.name;
  }
  return nullptr;
}
