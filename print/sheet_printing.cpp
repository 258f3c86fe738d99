/*
 * Decides whether a full-screen print command goes on as text or is handed to a sheet command, and
 * sends finished pages to the printer. The settings are read first, then the printer is checked,
 * and only then does the sheet command run. Failures appear on screen and come back as false.
 */
#include "print/sheet_printing.h"

#include <cstdio>

#include "print/printer_stream.h"
#include "screen/windows.h"

bool screen_prints_text(SheetCommand sheet_command) {
  PageSettings settings;
  std::string error;
  int line = 0;
  SettingsRead read = read_settings(settings_path(), settings, error, &line);
  if (read == SettingsRead::Bad) {
    char text[48];
    if (line > 0) {
      std::snprintf(text, sizeof text, "quorbel.conf Line %d Is Wrong", line);
    } else {
      std::snprintf(text, sizeof text, "quorbel.conf Is Unreadable");
    }
    show_error(text);
    return false;
  }
  bool on_sheet = read == SettingsRead::Read && settings.print_on_sheet;
  // Borrowed from the local settings, so the sheet command must not keep it after returning.
  const char* destination = on_sheet && !settings.printer.empty() ? settings.printer.c_str() : nullptr;
  if (!printer_ready(destination)) {
    show_error("Printer Not Ready");
    return false;
  }
  if (!on_sheet) return true;
  sheet_command(settings, destination);
  return false;
}

bool screen_print_pages(const PageBuild& build, const char* destination, PageOutcome& outcome) {
  bool refused = false;
  if (print_pages(build, destination, outcome, refused)) return true;
  show_message("");
  show_error(refused ? kPrinterRefused : "Pages Could Not Be Drawn");
  return false;
}

std::string cut_text_error(size_t count, const char* things) {
  return "Text Cut On " + std::to_string(count) + " " + things;
}
