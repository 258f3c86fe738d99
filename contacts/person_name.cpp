/*
 * Splits a formatted name into family, given and middle name by its words. A comma decides the
 * path: text after it that is more than suffixes means the last name came first; otherwise the
 * part before the comma is split like a name without one. Both paths strip titles from the front
 * and suffixes from the back, but leave at least one word.
 */
#include "contacts/person_name.h"


#include "contacts/text_util.h"

namespace {

// Name words that are left out when a formatted name is split.
bool is_title(std::string_view w) {
  static const char* const kTitles[] = {"MR", "MRS", "MS", "MISS", "DR", "PROF", "REV", "SIR", "MX", "HR", "FR"};
  if (!w.empty() && w.back() == '.') w.remove_suffix(1);
  for (const char* t : kTitles)
    if (equals_ascii_nocase(w, t)) return true;
  return false;
}

bool is_suffix(std::string_view w) {
  // "PH.D" has no final dot because the one in "Ph.D." is removed before comparing.
  static const char* const kSuffixes[] = {"JR", "SR", "II", "III", "IV", "PHD", "PH.D", "MD", "ESQ", "DDS", "CPA"};
  if (!w.empty() && w.back() == '.') w.remove_suffix(1);
  if (!w.empty() && w.back() == ',') w.remove_suffix(1);
  for (const char* s : kSuffixes)
    if (equals_ascii_nocase(w, s)) return true;
  return false;
}

// Lower-case words that belong to the last name that follows them.
bool is_particle(std::string_view w) {
  static const char* const kParticles[] = {"van", "von", "de", "da",  "di",  "del", "della", "der", "den",
                                           "du",  "la",  "le", "ter", "ten", "bin", "al",    "dos", "das"};
  // Letter case counts here: "van" joins the last name, "Van" does not.
  for (const char* p : kParticles)
    if (w == p) return true;
  return false;
}

// The words are views into `text`, so it must outlive them; blank text gives 0.
int split_words(std::string_view text, std::string_view* words, int most) {
  int n = 0;
  size_t i = 0;
  while (i < text.size() && n < most) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words[n++] = text.substr(start, i - start);
  }
  // Whatever is left beyond `most` words joins the last one.
  if (i < text.size() && n > 0) words[n - 1] = text.substr(words[n - 1].data() - text.data());
  return n;
}

void join_words(const std::string_view* words, int from, int to, std::string& out) {
  out.clear();
  for (int i = from; i < to; ++i) {
    if (!out.empty()) out.push_back(' ');
    out.append(words[i]);
  }
}

}  // namespace

// The outputs are cleared before `formatted` is read, so it must not view any of them.
void split_formatted_name(std::string_view formatted, std::string& family, std::string& given, std::string& middle) {
  family.clear();
  given.clear();
  middle.clear();
  std::string_view text = trim_blanks(formatted);
  std::string_view words[24];
  size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view after = trim_blanks(text.substr(comma + 1));
    int n = split_words(after, words, 24);
    // Nothing after the comma is not a suffix: "Smith," still gives the family name Smith.
    bool only_suffixes = n > 0;
    for (int i = 0; i < n; ++i) only_suffixes = only_suffixes && is_suffix(words[i]);
    if (!only_suffixes) {
      // "Smith, John Quincy": the last name first.
      family.assign(trim_blanks(text.substr(0, comma)));
      int from = 0;
      while (from < n - 1 && is_title(words[from])) ++from;
      while (n - 1 > from && is_suffix(words[n - 1])) --n;
      if (n > from) given.assign(words[from]);
      join_words(words, from + 1, n, middle);
      return;
    }
    text = trim_blanks(text.substr(0, comma));  // "John Smith, Jr."
  }
  int n = split_words(text, words, 24);
  int from = 0;
  while (from < n - 1 && is_title(words[from])) ++from;
  while (n - 1 > from && is_suffix(words[n - 1])) --n;
  // A single word left is taken as the last name, as in "Dr. Smith".
  if (n - from == 1) {
    family.assign(words[from]);
    return;
  }
  // Reached with no words at all, for blank text or ", Jr."; all three names stay empty.
  if (n - from <= 0) return;
  // The last name grows backwards over particles but never takes the first word. "Juan Carlos de
  // la Cruz" moves `last` from 4 to 2, giving Juan, Carlos and "de la Cruz".
  int last = n - 1;
  while (last - 1 > from && is_particle(words[last - 1])) --last;
  given.assign(words[from]);
  join_words(words, from + 1, last, middle);
  join_words(words, last, n, family);
}
