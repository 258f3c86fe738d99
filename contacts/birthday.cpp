/*
 * Turns the dates of contact files and typed input into the one stored form. Each reader cuts the
 * trimmed text at fixed positions or separators, checks the digits, converts them with number(),
 * tests the range and lets iso() write the result. A year of -1 stands for no year throughout.
 * normalise_birthday() tries its forms in turn and falls back to the trimmed text, while
 * us_order_date() takes a single form and answers "" otherwise.
 */
#include "contacts/birthday.h"

#include <utility>

#include "contacts/text_util.h"

namespace {

// Does no checking itself: callers pass only pieces that passed all_digits and are at most four
// long, so the sum cannot overflow.
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// The day limit is 31 for every month; neither the month's length nor the year counts.
bool valid_month_day(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

// Fills all ten bytes with a year, seven without. A year must be at most 9999, since just its last
// four digits are written.
std::string iso(int year, int month, int day) {
  char b[10];
  char* p = b;
  if (year < 0) {
    *p++ = '-';
    *p++ = '-';
  } else {
    // Pads with zeros from the thousands down: 85 gives 0085.
    for (int d = 1000; d > 0; d /= 10) *p++ = static_cast<char>('0' + year / d % 10);
    *p++ = '-';
  }
  *p++ = static_cast<char>('0' + month / 10);
  *p++ = static_cast<char>('0' + month % 10);
  *p++ = '-';
  *p++ = static_cast<char>('0' + day / 10);
  *p++ = static_cast<char>('0' + day % 10);
  return std::string(b, p - b);
}

}  // namespace

std::string normalise_birthday(std::string_view text) {
  std::string_view t = trim_blanks(text);
  if (t.empty()) return std::string();
  if (birthday_is_date(t)) return std::string(t);  // already as the list keeps it
  // ISO 8601, extended or basic, with a time after it or not.
  if (t.size() >= 10 && all_digits(t.substr(0, 4)) && t[4] == '-' && all_digits(t.substr(5, 2)) && t[7] == '-' &&
      all_digits(t.substr(8, 2)) && (t.size() == 10 || t[10] == 'T' || t[10] == ' ')) {
    int y = number(t.substr(0, 4)), m = number(t.substr(5, 2)), d = number(t.substr(8, 2));
    // A month or day out of range falls through to the later forms, so 1985-13-01 ends up returned
    // as written.
    if (valid_month_day(m, d)) return iso(y, m, d);
  }
  if (t.size() >= 8 && all_digits(t.substr(0, 8)) && (t.size() == 8 || t[8] == 'T')) {
    int y = number(t.substr(0, 4)), m = number(t.substr(4, 2)), d = number(t.substr(6, 2));
    if (valid_month_day(m, d)) return iso(y, m, d);
  }
  if (t.size() >= 6 && t[0] == '-' && t[1] == '-') {
    std::string_view r = t.substr(2);
    if (r.size() == 5 && all_digits(r.substr(0, 2)) && r[2] == '-' && all_digits(r.substr(3, 2))) {
      int m = number(r.substr(0, 2)), d = number(r.substr(3, 2));
      if (valid_month_day(m, d)) return iso(-1, m, d);
    }
    if (r.size() == 4 && all_digits(r)) {
      int m = number(r.substr(0, 2)), d = number(r.substr(2, 2));
      if (valid_month_day(m, d)) return iso(-1, m, d);
    }
  }
  // Numbers with slashes or dots: M/D/YYYY as Outlook writes them in the
  // US (D/M when the first cannot be a month), D.M.YYYY, YYYY/MM/DD.
  for (char sep : {'/', '.'}) {
    size_t a = t.find(sep);
    if (a == std::string_view::npos) continue;
    size_t b = t.find(sep, a + 1);
    if (b == std::string_view::npos) continue;
    std::string_view p1 = t.substr(0, a), p2 = t.substr(a + 1, b - a - 1), p3 = t.substr(b + 1);
    // The length limits keep number() in range; leaving the loop returns the text as written.
    if (!all_digits(p1) || !all_digits(p2) || !all_digits(p3) || p1.size() > 4 || p2.size() > 2 || p3.size() > 4) break;
    int n1 = number(p1), n2 = number(p2), n3 = number(p3);
    // Must come before the four-digit year test below, which would keep "0/0/00" as text.
    if (n1 == 0 && n2 == 0 && n3 == 0) return std::string();  // Outlook's "0/0/00": none
    if (p1.size() == 4) {
      if (valid_month_day(n2, n3)) return iso(n1, n2, n3);
      break;
    }
    if (p3.size() != 4) break;
    int month = sep == '/' ? n1 : n2, day = sep == '/' ? n2 : n1;
    // 25/12/1985 becomes month 12, day 25, but 3/12/1985 stays March 12.
    if (sep == '/' && month > 12 && day <= 12) std::swap(month, day);
    if (valid_month_day(month, day)) return iso(n3, month, day);
    break;
  }
  return std::string(t);
}

bool birthday_is_date(std::string_view b) {
  // The length test comes first because the fixed positions below rely on it.
  if (b.size() != 10 && b.size() != 7) return false;
  if (b.size() == 7) {
    return b[0] == '-' && b[1] == '-' && all_digits(b.substr(2, 2)) && b[4] == '-' && all_digits(b.substr(5, 2)) &&
           valid_month_day(number(b.substr(2, 2)), number(b.substr(5, 2)));
  }
  return all_digits(b.substr(0, 4)) && b[4] == '-' && all_digits(b.substr(5, 2)) && b[7] == '-' &&
         all_digits(b.substr(8, 2)) && valid_month_day(number(b.substr(5, 2)), number(b.substr(8, 2)));
}

std::string us_order_date(std::string_view typed) {
  std::string_view t = trim_blanks(typed);
  size_t a = t.find('/');
  if (a == std::string_view::npos) return std::string();
  size_t b = t.find('/', a + 1);
  std::string_view month = t.substr(0, a);
  std::string_view day = t.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  std::string_view year = b == std::string_view::npos ? std::string_view() : t.substr(b + 1);
  if (!all_digits(month) || !all_digits(day) || month.size() > 2 || day.size() > 2) return std::string();
  // "3/15/" fails here, so an empty year below means there was no second slash.
  if (b != std::string_view::npos && (year.size() != 4 || !all_digits(year))) return std::string();
  int m = number(month), d = number(day);
  if (!valid_month_day(m, d)) return std::string();
  return iso(year.empty() ? -1 : number(year), m, d);
}
