// The page jobs' settings file, $XDG_CONFIG_HOME/quorbel/quorbel.conf
// (~/.config/quorbel/quorbel.conf without XDG_CONFIG_HOME): one setting a
// line, "key = value", blanks around either ignored; a line whose first
// character other than a blank is # is a comment; empty lines are skipped.
//
//   sheet = avery-5160          the label sheet of `labels` and of l
//   offset = 1.5mm,-0.5mm       shifts labels right and down (units required)
//   paper = letter | a4         the typeset directory's paper
//   envelope = 10 | dl | c5 | c6
//   printer = NAME              the CUPS destination; the default one without it
//   sender = LINE               one line of the return address; repeat for each line (at most 4)
//   print_on_sheet = yes | no   the full-screen l and d print through the sheet (default no)
//   country = CODE              the sender's country, ISO 3166 alpha-2 (US, GB): the page jobs
//                               print a country line on addresses in any other
//   password_command = COMMAND  sync: prints the CardDAV password (run without a shell)
//   ca_file = FILE              sync: the PEM file of a private certificate authority
//
// A later line of a key replaces an earlier one, except sender, which adds
// a line. An unknown key, a line without "=", or a value a key cannot take
// is an error that names the file and the line. Options on the command
// line win over the file.
#ifndef QUORBEL_SHEETS_SETTINGS_H
#define QUORBEL_SHEETS_SETTINGS_H

#include <string>
#include <vector>

#include "sheets/layout.h"
#include "sheets/length.h"

constexpr int kSenderLines = 4;

struct PageSettings {
  std::string sheet;  // "" when not set
  bool has_offset = false;
  Offset offset;
  bool has_paper = false;
  Paper paper = Paper::Letter;
  std::string envelope;
  std::string printer;
  std::vector<std::string> sender;
  bool print_on_sheet = false;
  std::string country;  // two capital letters; "" when not set
  std::string password_command;  // "" when not set
  std::string ca_file;
};

// A path in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), `below` it; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string user_config_path(const char* below);

// Where the file is looked for; "" when neither XDG_CONFIG_HOME nor HOME
// is set.
std::string settings_path();

enum class SettingsRead { Read, Missing, Bad };

// Reads the file at `path` into settings. Missing: there is no such file,
// and settings keep their defaults. Bad: `error` names the file, the line
// and what is wrong with it ("quorbel.conf:3: unknown key \"shet\""), and
// `bad_line`, when given, the line (0 when the file could not be read).
SettingsRead read_settings(const std::string& path, PageSettings& settings, std::string& error, int* bad_line = nullptr);

// The same from the file's text, for the tests and the reader above.
bool parse_settings(const std::string& text, const std::string& path, PageSettings& settings, std::string& error,
                  int* bad_line = nullptr);

// "letter" or "a4", in any case.
bool paper_from_name(const std::string& name, Paper& paper);

// The system's paper, as libpaper finds it: $PAPERSIZE, else the first word
// of $PAPERCONF or /etc/papersize; when that is neither Letter nor A4 (or
// not there), the locale's LC_PAPER.
Paper system_paper();

// The country of the locale's territory, as ISO 3166 alpha-2 ("GB" of
// en_GB.UTF-8): the first of LC_ALL, LC_ADDRESS and LANG that is set and
// not empty; US when that names no territory (C, POSIX) or none is set.
std::string system_country();

#endif  // QUORBEL_SHEETS_SETTINGS_H
