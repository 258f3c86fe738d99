/*
 * Checks the settings parser on text alone, then the reader on a real file in a temporary folder,
 * and last the choice of paper. The folder and paper tests change environment variables that the
 * code under test reads, so each saves the old values first and puts them back at the end. From
 * the first change on they use EXPECT rather than ASSERT, so a failed check still reaches the
 * restoring lines.
 */
#include "sheets/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

TEST(Settings, KeysAndValues) {
  // One text holds the awkward forms together: an indented key, no blanks around =, a CRLF end, an
  // indented comment and a repeated key.
  const std::string text =
      "# Quorbel's page settings\n"
      "\n"
      "sheet = avery-5160\n"
      "  offset=1.5mm,-0.5mm  \n"
      "paper = A4\r\n"
      "envelope = DL\n"
      "printer = office laser\n"
      "sender = Ann Smith\n"
      "sender = 12 Elm St, Apt #4\n"
      "sender = Springfield, IL  62704\n"
      "   # an indented comment\n"
      "print_on_sheet = yes\n"
      "country = gb\n"
      "sheet = avery-l7160\n";
  PageSettings s;
  std::string error;
  ASSERT_TRUE(parse_settings(text, "quorbel.conf", s, error)) << error;
  EXPECT_EQ("avery-l7160", s.sheet);  // the later line wins
  EXPECT_TRUE(s.has_offset);
  // Offsets are held in points, 72 to the inch of 25.4 mm: 1.5 mm is about 4.252 and -0.5 mm about
  // -1.417.
  EXPECT_NEAR(1.5 * 72 / 25.4, s.offset.x, 1e-9);
  EXPECT_NEAR(-0.5 * 72 / 25.4, s.offset.y, 1e-9);
  EXPECT_TRUE(s.has_paper);
  EXPECT_EQ(Paper::A4, s.paper);
  EXPECT_EQ("dl", s.envelope);
  EXPECT_EQ("office laser", s.printer);
  ASSERT_EQ(3u, s.sender.size());
  EXPECT_EQ("12 Elm St, Apt #4", s.sender[1]);  // # inside a value is the value's
  EXPECT_TRUE(s.print_on_sheet);
  EXPECT_EQ("GB", s.country);
}

TEST(Settings, ErrorsNameTheLine) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"sheet = a\nshet = b\n", "f.conf:2: unknown key \"shet\""},
      {"\n\nsheet avery-5160\n", "f.conf:3: expected key = value"},
      {"= a4\n", "f.conf:1: expected key = value"},
      {"offset = 1.5,2\n", "f.conf:1: offset \"1.5,2\" is not X,Y with units (1.5mm,-0.5mm)"},
      {"paper = legal\n", "f.conf:1: paper \"legal\" is not letter or a4"},
      {"envelope = c4\n", "f.conf:1: envelope \"c4\" is not 10, dl, c5 or c6"},
      {"print_on_sheet = maybe\n", "f.conf:1: print_on_sheet \"maybe\" is not yes or no"},
      {"sheet =\n", "f.conf:1: sheet needs a name"},
      {"country = GBR\n", "f.conf:1: country \"GBR\" is not a two-letter ISO 3166 code (US, GB)"},
      {"country = G1\n", "f.conf:1: country \"G1\" is not a two-letter ISO 3166 code (US, GB)"},
      {"sender = 1\nsender = 2\nsender = 3\nsender = 4\nsender = 5\n", "f.conf:5: more than 4 sender lines"},
      {"Sheet = avery-5160\n", "f.conf:1: unknown key \"Sheet\""},
  };
  for (const Case& c : cases) {
    PageSettings s;
    s.sheet = "before";
    std::string error;
    // Starts below any real line number, so the last check proves that the parser wrote to it.
    int line = -1;
    EXPECT_FALSE(parse_settings(c.text, "f.conf", s, error, &line)) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
    EXPECT_EQ("before", s.sheet) << "a bad file changes nothing: " << c.text;
    EXPECT_GT(line, 0) << c.text;
  }
}

TEST(Settings, TheFileInTheXdgFolder) {
  char folder[] = "/tmp/quorbel-config-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::string base = folder;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may invalidate what getenv returned; old serves later only
  // to tell whether the variable was set.
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  EXPECT_EQ(base + "/quorbel/quorbel.conf", settings_path());

  PageSettings s;
  std::string error;
  EXPECT_EQ(SettingsRead::Missing, read_settings(settings_path(), s, error));
  EXPECT_FALSE(s.print_on_sheet);

  mkdir((base + "/quorbel").c_str(), 0755);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is read.
  std::ofstream(settings_path()) << "print_on_sheet = yes\nsheet = avery-5163\n";
  EXPECT_EQ(SettingsRead::Read, read_settings(settings_path(), s, error));
  EXPECT_EQ("avery-5163", s.sheet);
  std::ofstream(settings_path()) << "sheet = avery-5163\ncolour = blue\n";
  int line = 0;
  EXPECT_EQ(SettingsRead::Bad, read_settings(settings_path(), s, error, &line));
  EXPECT_EQ(2, line);
  EXPECT_EQ(settings_path() + ":2: unknown key \"colour\"", error);

  // Without XDG_CONFIG_HOME the file is in ~/.config.
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home != nullptr) {
    EXPECT_EQ(std::string(home) + "/.config/quorbel/quorbel.conf", settings_path());
  }
  if (old != nullptr) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  // rmdir takes only empty folders, so the file goes first and the outer folder last.
  std::remove((base + "/quorbel/quorbel.conf").c_str());
  rmdir((base + "/quorbel").c_str());
  rmdir(base.c_str());
}

TEST(Settings, SystemPaperAsLibpaperFindsIt) {
  char path[] = "/tmp/quorbel-papersize-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const char* size = std::getenv("PAPERSIZE");
  std::string saved_size = size ? size : "";
  const char* conf = std::getenv("PAPERCONF");
  std::string saved_conf = conf ? conf : "";

  setenv("PAPERSIZE", "letter", 1);
  EXPECT_EQ(Paper::Letter, system_paper());
  setenv("PAPERSIZE", "a4", 1);
  EXPECT_EQ(Paper::A4, system_paper());
  // PAPERSIZE is asked before PAPERCONF, so it has to go before the file can count.
  unsetenv("PAPERSIZE");
  setenv("PAPERCONF", path, 1);
  std::ofstream(path) << "# the system's paper\nletter\n";
  EXPECT_EQ(Paper::Letter, system_paper());
  std::ofstream(path) << "A4\n";
  EXPECT_EQ(Paper::A4, system_paper());

  // Neither Letter nor A4: the locale decides, which here is the C locale's A4
  // unless LC_PAPER says otherwise.
  std::ofstream(path) << "legal\n";
  const char* lc = std::getenv("LC_ALL");
  std::string saved_lc = lc ? lc : "";
  // LC_ALL outranks LC_PAPER and LANG, so setting it fixes the locale's paper whatever the machine
  // has.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(Paper::A4, system_paper());
  if (lc != nullptr) {
    setenv("LC_ALL", saved_lc.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }

  // PAPERSIZE is already unset here, so only a former value needs putting back; PAPERCONF still
  // names the temporary file and must be unset if it was not there before.
  if (size != nullptr) setenv("PAPERSIZE", saved_size.c_str(), 1);
  if (conf != nullptr) {
    setenv("PAPERCONF", saved_conf.c_str(), 1);
  } else {
    unsetenv("PAPERCONF");
  }
  std::remove(path);
}
