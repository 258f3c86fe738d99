/*
 * Turns the text of a key = value file into a PageSettings, and finds a paper and a country from
 * the system's environment. read_settings loads the file under a size limit and hands its text to
 * parse_settings, which gives each pair to set_key; a refusal comes back as a reason, and the path
 * and line number are put before it. Changes gather in a copy that replaces the caller's settings
 * once the last line is accepted. system_paper and system_country do not look at the settings, so
 * choosing between the two sources is left to the caller.
 */
#include "sheets/settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "platform/io.h"
#include "platform/text.h"

namespace {

constexpr size_t kSettingsLimit = 64 * 1024;  // bytes of the whole file
constexpr size_t kLineLimit = 1000;           // bytes of one line

// A value as a message echoes it: at most 40 bytes of it.
std::string echoed(const std::string& value) {
  if (value.size() <= 40) return value;
  // The byte at n is the first one left out. If it continues a character, n steps back to the lead
  // byte and the whole character goes: a two-byte one at bytes 39 and 40 leaves 39 bytes.
  size_t n = 40;
  while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;  // not inside a UTF-8 character
  return value.substr(0, n) + "...";
}

std::string trimmed(const std::string& text) {
  // The carriage return counts as a blank, so a file with CRLF line ends reads like any other.
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool yes_no(const std::string& value, bool& flag) {
  std::string v = ascii_lowered(value);
  if (v == "yes" || v == "true" || v == "on") {
    flag = true;
  } else if (v == "no" || v == "false" || v == "off") {
    flag = false;
  } else {
    return false;
  }
  return true;
}

// Sets one key; gives what is wrong with the value, or "" when it was taken.
std::string set_key(const std::string& key, const std::string& value, PageSettings& s) {
  // Keys are matched exactly, case included. A refusal needs no undoing here, since s is the copy
  // that parse_settings drops on an error.
  if (key == "sheet") {
    if (value.empty()) return "sheet needs a name";
    s.sheet = value;
  } else if (key == "offset") {
    if (!parse_offset(value, s.offset)) return "offset \"" + echoed(value) + "\" is not X,Y with units (1.5mm,-0.5mm)";
    s.has_offset = true;
  } else if (key == "paper") {
    if (!paper_from_name(value, s.paper)) return "paper \"" + echoed(value) + "\" is not letter or a4";
    s.has_paper = true;
  } else if (key == "envelope") {
    if (find_envelope(value) == nullptr) return "envelope \"" + echoed(value) + "\" is not 10, dl, c5 or c6";
    // Kept in lower case, so DL and dl are stored alike.
    s.envelope = ascii_lowered(value);
  } else if (key == "printer") {
    if (value.empty()) return "printer needs a name";
    s.printer = value;
  } else if (key == "sender") {
    // Tested before the line is added: the fourth is taken, the fifth refused. Lines already in
    // the settings passed in count too.
    if (static_cast<int>(s.sender.size()) == kSenderLines) {
      return "more than " + std::to_string(kSenderLines) + " sender lines";
    }
    s.sender.push_back(value);
  } else if (key == "print_on_sheet") {
    if (!yes_no(value, s.print_on_sheet)) return "print_on_sheet \"" + echoed(value) + "\" is not yes or no";
  } else if (key == "country") {
    if (value.size() != 2 || !is_ascii_letter(value[0]) || !is_ascii_letter(value[1])) {
      return "country \"" + echoed(value) + "\" is not a two-letter ISO 3166 code (US, GB)";
    }
    s.country = {ascii_upper(value[0]), ascii_upper(value[1])};
  } else if (key == "password_command") {
    if (value.empty()) return "password_command needs a command";
    s.password_command = value;
  } else if (key == "ca_file") {
    if (value.empty()) return "ca_file needs a file";
    s.ca_file = value;
  } else {
    return "unknown key \"" + echoed(key) + "\"";
  }
  return "";
}

bool paper_word(const std::string& text, Paper& paper) {
  std::istringstream words(text);
  std::string word;
  // Words after the first are ignored; a text without any gives false and leaves paper alone.
  return static_cast<bool>(words >> word) && paper_from_name(word, paper);
}

// The first line of a libpaper file that is not a comment.
bool paper_file(const char* path, Paper& paper) {
  std::string text;
  int error = 0;
  if (read_small_file(path, 4096, text, error) != SmallFile::Read) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    // The first line with content decides, even when its word is unknown: legal followed by letter
    // gives false.
    return paper_word(t, paper);
  }
  return false;
}

}  // namespace

std::string user_config_path(const char* below) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over as if unset, and HOME is tried.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/" + below;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != 0) return std::string(home) + "/.config/" + below;
  return "";
}

std::string settings_path() { return user_config_path("quorbel/quorbel.conf"); }

bool parse_settings(const std::string& text, const std::string& path, PageSettings& settings, std::string& error,
                  int* bad_line) {
  PageSettings s = settings;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Measured before trimming, so blanks and comments count towards the limit too.
    if (line.size() > kLineLimit) {
      error = path + ":" + std::to_string(number) + ": a line longer than " + std::to_string(kLineLimit) + " bytes";
      if (bad_line != nullptr) *bad_line = number;
      return false;
    }
    std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    // The first = splits the line, so a value may hold others: password_command = get --id=7 keeps
    // get --id=7. With nothing after the =, the value is empty and set_key judges it.
    size_t equals = t.find('=');
    std::string why;
    if (equals == std::string::npos) {
      why = "expected key = value";
    } else {
      std::string key = trimmed(t.substr(0, equals));
      if (key.empty()) {
        why = "expected key = value";
      } else {
        why = set_key(key, trimmed(t.substr(equals + 1)), s);
      }
    }
    if (!why.empty()) {
      error = path + ":" + std::to_string(number) + ": " + why;
      if (bad_line != nullptr) *bad_line = number;
      return false;
    }
  }
  settings = s;
  return true;
}

SettingsRead read_settings(const std::string& path, PageSettings& settings, std::string& error, int* bad_line) {
  // Stays 0 when the file cannot be read; parse_settings overwrites it only when a line is at
  // fault.
  if (bad_line != nullptr) *bad_line = 0;
  if (path.empty()) return SettingsRead::Missing;
  std::string text;
  int e = 0;
  SmallFile read = read_small_file(path, kSettingsLimit, text, e);
  if (read == SmallFile::Missing) return SettingsRead::Missing;
  if (read != SmallFile::Read) {
    error = path + ": " + small_file_problem(read, kSettingsLimit, e);
    return SettingsRead::Bad;
  }
  return parse_settings(text, path, settings, error, bad_line) ? SettingsRead::Read : SettingsRead::Bad;
}

bool paper_from_name(const std::string& name, Paper& paper) {
  std::string n = ascii_lowered(trimmed(name));
  if (n == "letter") {
    paper = Paper::Letter;
  } else if (n == "a4") {
    paper = Paper::A4;
  } else {
    return false;
  }
  return true;
}

Paper system_paper() {
  Paper paper = Paper::Letter;
  const char* size = std::getenv("PAPERSIZE");
  if (size != nullptr && size[0] != 0) {
    // Once PAPERSIZE is set, PAPERCONF and /etc/papersize are not consulted: a word that is
    // neither paper goes straight to the locale.
    if (paper_word(size, paper)) return paper;
  } else {
    const char* conf = std::getenv("PAPERCONF");
    if (paper_file(conf != nullptr && conf[0] != 0 ? conf : "/etc/papersize", paper)) return paper;
  }
  // The locale's paper is given in millimetres: Letter is 216 wide.
  locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return Paper::A4;
  // For this item glibc returns the number itself in the pointer, so it is converted and must not
  // be read as a string.
  auto width = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
  freelocale(locale);
  return width == 216 ? Paper::Letter : Paper::A4;
}

std::string system_country() {
  for (const char* name : {"LC_ALL", "LC_ADDRESS", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable is passed over, but the first one with text ends the search: LC_ALL=C
    // gives US even when LANG is en_GB.UTF-8.
    if (value == nullptr || value[0] == 0) continue;
    // language[_territory][.codeset][@modifier]
    std::string_view locale = value;
    locale = locale.substr(0, locale.find_first_of(".@"));
    size_t bar = locale.find('_');
    // en_GB.UTF-8 is now en_GB: size 5, bar 2, so 5 - 2 - 1 = 2 characters follow, and both
    // indexes below are in range. es_419 has three and gives US.
    if (bar == std::string_view::npos || locale.size() - bar - 1 != 2) break;
    char a = locale[bar + 1], b = locale[bar + 2];
    if (!is_ascii_letter(a) || !is_ascii_letter(b)) break;
    return {ascii_upper(a), ascii_upper(b)};
  }
  return "US";
}
