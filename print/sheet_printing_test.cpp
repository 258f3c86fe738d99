// The full-screen l and d when the settings file says to print on a sheet:
// the same questions, then one PDF job at the sheet's or paper's media
// size; without the file, or with print_on_sheet = no, the text labels of
// old (print/labels_test.cpp holds those).
#include "print/sheet_printing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "print/directory.h"
#include "print/labels.h"
#include "store/record.h"
#include "tests/fakes/fake.h"
#include "tests/support/print_helpers.h"

namespace {

// A settings folder of the test's own, as XDG_CONFIG_HOME, for one test.
struct Settings {
  // The variable's earlier value, with had telling an unset variable from an empty one.
  std::string folder;
  std::string saved;
  bool had = false;
  // The file must exist and the variable must be set before a command runs, so each test makes
  // this object first. The stream is a temporary, closed at the end of its statement, so the text
  // is on disk by then.
  explicit Settings(const std::string& text) {
    char name[] = "/tmp/quorbel-settings-XXXXXX";
    folder = mkdtemp(name);
    mkdir((folder + "/quorbel").c_str(), 0755);
    std::ofstream(folder + "/quorbel/quorbel.conf") << text;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had = old != nullptr;
    if (had) saved = old;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  // Removes the file before its folders, since rmdir takes only empty ones, then restores the
  // environment for later tests.
  ~Settings() {
    std::remove((folder + "/quorbel/quorbel.conf").c_str());
    rmdir((folder + "/quorbel").c_str());
    rmdir(folder.c_str());
    if (had) {
      setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
};

// What pdfinfo says of the printed bytes: "Pages" and "Page size".
std::string pdf_info(const std::string& field) {
  // pdfinfo needs a real file, so the captured job is written to a temporary one. An empty result
  // means the file could not be written or the field was not found.
  char path[] = "/tmp/quorbel-printed-XXXXXX";
  int fd = mkstemp(path);
  std::string bytes = printed();
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "";
  close(fd);
  std::string command = std::string("pdfinfo ") + path + " 2>/dev/null";
  std::string value;
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      std::string l = line;
      // The colon keeps a field from matching a longer name that starts the same way. From "Pages:
      // 2" the spaces after the colon are skipped, leaving "2".
      if (l.rfind(field + ":", 0) == 0) {
        value = l.substr(l.find_first_not_of(' ', field.size() + 1));
        value.erase(value.find_last_not_of("\n") + 1);
      }
    }
    pclose(p);
  }
  std::remove(path);
  return value;
}

// The page checks are skipped where the tool is not installed; the other expectations still run.
bool have_pdfinfo() { return std::system("command -v pdfinfo >/dev/null 2>&1") == 0; }

// Odd numbers get category 1 and even ones category 2, so 31 people make 16 and 15.
std::vector<Fields> people(int n) {
  std::vector<Fields> list;
  for (int k = 1; k <= n; ++k) {
    list.push_back({"Name" + std::to_string(k), "Ann", "", "1 Way", "Rome", "GA", "30161", "", "", "",
                    static_cast<uint8_t>(k % 2 ? 1 : 2)});
  }
  return list;
}

}  // namespace

// Follows the label questions through to the job: 31 labels need a second sheet of 30, and 40
// copies fill one and part of another. Zero copies and an abort send no job. Record 3 must be
// current again after every run.
TEST(SheetPrinting, LabelsOnTheSheetOfTheSettings) {
  Settings settings("print_on_sheet = yes\nsheet = avery-5160\nprinter = office\n");
  struct Case {
    std::string keys;
    const char* pages;  // "" for no job
  } cases[] = {
      {std::string("a") + kEnter, "2"},                           // 31 labels, 30 a sheet
      {std::string("c") + kEnter + "2" + kEnter, "1"},            // the 15 of category 2
      {std::string("r") + kEnter + "40" + kEnter, "2"},           // 40 copies of record 3
      {std::string("r") + kEnter + "0" + kEnter, ""},
      {std::string("x") + kEnter, ""},
  };
  for (const Case& c : cases) {
    InProcessList list(people(31), c.keys, 3);
    run_command(labels_command);
    EXPECT_EQ("Printing Finished.", message_line()) << c.keys;
    EXPECT_EQ(c.keys[0] == 'x' ? "Directory List Aborted" : "", error_line()) << c.keys;
    EXPECT_EQ(c.pages[0] != 0 ? 1 : 0, fake->print_jobs) << c.keys;
    EXPECT_EQ(3, state.current_record);
    EXPECT_STREQ("Name3", current.last_name);
    // With no job sent there is no format, title or page to look at.
    if (c.pages[0] == 0) continue;
    EXPECT_STREQ("application/pdf", fake->job_format);
    EXPECT_STREQ("na_letter_8.5x11in", fake->job_media);
    EXPECT_STREQ("office", fake->job_destination);
    EXPECT_STREQ("Quorbel Labels", fake->job_title);
    EXPECT_EQ("%PDF-", printed().substr(0, 5));
    if (have_pdfinfo()) {
      EXPECT_EQ(c.pages, pdf_info("Pages")) << c.keys;
      // Letter paper in points, 72 to the inch: 8.5 x 72 = 612 and 11 x 72 = 792.
      EXPECT_EQ("612 x 792 pts (letter)", pdf_info("Page size"));
    }
  }
}

// No printer is named here, so the job goes to the default destination, and 31 entries take two A4
// pages.
TEST(SheetPrinting, DirectoryOnThePaperOfTheSettings) {
  Settings settings("print_on_sheet = yes\npaper = a4\n");
  InProcessList list(people(31), std::string("a") + kEnter, 2);
  run_command(directory_command);
  EXPECT_EQ("Directory Finished", message_line());
  ASSERT_EQ(1, fake->print_jobs);
  EXPECT_STREQ("application/pdf", fake->job_format);
  EXPECT_STREQ("iso_a4_210x297mm", fake->job_media);
  EXPECT_STREQ("", fake->job_destination);  // the default destination
  EXPECT_STREQ("Quorbel Directory", fake->job_title);
  if (have_pdfinfo()) {
    EXPECT_EQ("2", pdf_info("Pages"));
  }
  EXPECT_EQ(2, state.current_record);

  // Categories no record is in: nothing at all, as in the printed directory.
  InProcessList none(people(3), std::string("c") + kEnter + "5" + kEnter);
  // people gives only categories 1 and 2, so 5 selects nobody. Expecting 0 jobs relies on the new
  // list starting the fake's count afresh.
  run_command(directory_command);
  EXPECT_EQ("Directory Finished", message_line());
  EXPECT_EQ(0, fake->print_jobs);
}

TEST(SheetPrinting, WhatStopsIt) {
  struct Case {
    const char* settings;
    bool ready;
    bool accepts;
    const char* error;
  } cases[] = {
      {"print_on_sheet = yes\nsheet = avery-5160\n", false, true, "Printer Not Ready"},
      {"print_on_sheet = yes\nsheet = avery-5160\n", true, false, "Printer Refused The Job"},
      {"print_on_sheet = yes\n", true, true, "quorbel.conf Has No Sheet"},
      {"print_on_sheet = yes\nsheet = avery-5106\n", true, true, "Unknown Sheet In quorbel.conf"},
      {"print_on_sheet = yes\nsheet = avery-5160\noffset = 0,-2in\n", true, true, "Offset Moves Text Off Page"},
      {"print_on_sheet = yes\n\nshet = avery-5160\n", true, true, "quorbel.conf Line 3 Is Wrong"},
  };
  for (const Case& c : cases) {
    Settings settings(c.settings);
    InProcessList list(people(2), std::string("a") + kEnter);
    fake->printer_ready = c.ready;
    fake->printer_accepts = c.accepts;
    run_command(labels_command);
    EXPECT_EQ(c.error, error_line()) << c.settings;
    EXPECT_EQ(0, fake->print_jobs) << c.settings;
  }
}

// A sheet named in the settings has no effect while print_on_sheet is no.
TEST(SheetPrinting, WithoutPrintOnSheetTheTextLabels) {
  Settings settings("print_on_sheet = no\nsheet = avery-5160\n");
  InProcessList list({{"Bo"}}, std::string("a") + kEnter);
  run_command(labels_command);
  // Bo has only a last name, so the address line is empty and the third line holds just two
  // spaces; three blank lines follow. Each line feed arrives as a carriage return and line feed.
  EXPECT_EQ("Bo\r\n\r\n  \r\n\r\n\r\n\r\n", printed());
  EXPECT_STREQ("text/plain", fake->job_format);
}
