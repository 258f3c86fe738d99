// The full-screen l and d on a label sheet or a paper: the start they
// share, and their pages sent as one PDF job (sheets/page_build.h makes
// the pages).
#ifndef QUORBEL_PRINT_SHEET_PRINTING_H
#define QUORBEL_PRINT_SHEET_PRINTING_H

#include <cstddef>
#include <string>

#include "sheets/page_build.h"
#include "sheets/settings.h"

// They print as text, as they always have, unless the settings file says
// print_on_sheet = yes: then `sheet_command` does the whole command, with
// the settings and the printer they name (null: the default destination).
// A file that cannot be read refuses the command, with "quorbel.conf Line
// N Is Wrong" (or "quorbel.conf Is Unreadable") on the ErrorLine; so does
// a printer that is not ready, with "Printer Not Ready", before any
// question is asked. True when the caller is to go on and print as text.
using SheetCommand = void (*)(const PageSettings& settings, const char* destination);
bool screen_prints_text(SheetCommand sheet_command);

// The pages of a full-screen sheet job sent as one PDF job. False, with the
// MessageLine cleared and why on the ErrorLine, when they could not be
// drawn or the printer refused them.
bool screen_print_pages(const PageBuild& build, const char* destination, PageOutcome& outcome);

// The text of the ErrorLine for records whose text was cut.
std::string cut_text_error(size_t count, const char* things);

#endif  // QUORBEL_PRINT_SHEET_PRINTING_H
