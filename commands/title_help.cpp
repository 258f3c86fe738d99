/*
 * Shows the title screen and the help pages on top of whatever is on the screen. Both functions
 * work alike: save the screen, draw a window, write lines from a constant table, wait for a key in
 * wait_for_key, and restore the screen. The texts and their colours live in the tables, and a
 * line's place in its table decides its row on the screen.
 */
#include "commands/title_help.h"

#include "screen/colours.h"
#include "screen/console.h"
#include "screen/windows.h"

namespace {

// The ASCII code of ESC, the one key that wait_for_key tells apart from the others.
constexpr uint8_t kEscape = 27;

// The title screen's lines from row 5 (line 0) on; an empty text is a blank row.
struct TitleLine {
  const char* text;
  ColourRole role;
};

// The entries fill rows 5 to 22 one for one, and 22 is the last row inside the window. One more
// entry would land on the bottom border in row 23, so a new line has to replace a blank one.
const TitleLine kTitleLines[] = {
    {"     Quorbel is a program designed to help you generate and", ColourRole::Cyan},
    {"maintain a complete mailing list for home or business use.  It", ColourRole::Cyan},
    {"holds up to 3,000 entries, depending on the amount of memory", ColourRole::Cyan},
    {"installed in your computer.  Very large lists need a hard disk", ColourRole::Cyan},
    {"to hold the data file.", ColourRole::Cyan},
    {"", ColourRole::Cyan},
    {"Freeware Concept:", ColourRole::LightMagenta},
    {"", ColourRole::Cyan},
    {"     This program has been made available so you can try it out", ColourRole::Cyan},
    {"free of charge.  If you find it useful, you are invited to send", ColourRole::Cyan},
    {"a contribution toward its further development to the address", ColourRole::Cyan},
    {"below.  Your support makes the next version possible.", ColourRole::Cyan},
    {"", ColourRole::Cyan},
    {"                    TELVO Software", ColourRole::Yellow},
    {"                    P.O. Box 3107", ColourRole::Yellow},
    {"                    Quillon Ferry, OH 45999", ColourRole::Yellow},
    {"", ColourRole::Cyan},
    {"                 ...press any key to begin", ColourRole::White},
};

// Which line wait_for_key writes before it waits.
enum class HelpFooter { EndOfHelp, Continue, NoFooter };

constexpr int kHelpBodyLines = 11;

// A page that lists fewer lines gets null pointers for the rest from the aggregate initialisation.
// Drawing stops at the first null, so a blank line between two others would have to be an empty
// string.
struct HelpPage {
  const char* title;
  const char* body[kHelpBodyLines];  // unused lines are null
};

// Pages appear in this order, and the last entry gets the end-of-help footer by its position. The
// tests allow at most 37 characters a line, which keeps a blank column before the right border.
const HelpPage kHelpPages[] = {
    {"Command List:",
     {"C - category Selection", "D - print a telephone directory", "H - displays this help screen",
      "I - input a new record", "L - print mailing labels", "R - remove a record", "S - search for a record",
      "U - update an existing record", "V - call up a record by number", "> - advance one record",
      "< - backup one record"}},
    {"Category Command",
     {"    This command is used to define", "and change the names of the record", "categories.  A name may be at most",
      "ten characters long, and there are", "at most eight names."}},
    {"Directory Command",
     {"    This command will print the data-", "base on the printer in the form of a",
      "telephone directory.  You may print", "the whole list or only the records", "of the categories you choose."}},
    {"Input Command",
     {"    This command is used to enter", "new records into the list.  Each", "record needs a last name of at",
      "least one character; all of the", "other answers are optional and may", "be left empty by pressing Enter."}},
    {"Label Command",
     {"    The label command prints record", "as mailing labels.  It can print", "the records of chosen categories,",
      "several labels for the record on", "display, or one label for each", "record of the list.  It is made for",
      "labels of 3 1/2 by 15/16 inches."}},
    {"Remove Command",
     {"     The remove command is used to", "delete the record that is shown on", "the screen.  Before the record is",
      "removed you are asked whether you", "really want it gone; answer Y to", "remove it, or anything else to",
      "keep it."}},
    {"Search Command",
     {"     This command searches the", "list for a record that matches what", "you type.  Upper and lower case",
      "letters are treated alike.  Each", "matching record is shown on the", "screen and, unless the end of the",
      "list has been reached, you are", "asked whether to go on searching."}},
    {"Update Command",
     {"     The update command is used to", "change the record on display.  You", "are asked for each item of the",
      "record in turn.  Pressing Enter", "alone keeps the item as it is and", "goes on to the next one, so only",
      "the items you retype are changed."}},
    {"View Command",
     {"     The view command is used to", "call up a record by its number.", "Records are usually found with the",
      "search command instead."}},
    {"< and > Commands",
     {"     The greater than and less than", "keys step through the records one", "at a time: > moves forward to the",
      "next record and < moves back to the", "previous one.  At either end of the",
      "list they go round to the other."}},
    {"General Information",
     {"     Quorbel uses all available", "memory in your computer to hold the", "list.  With a lot of memory the",
      "data file can grow too large to fit", "on a floppy disk.  In that case keep",
      "the list on separate data diskettes", "or, better, on a hard disk, which", "has room for the largest lists."}},
};
constexpr int kHelpPageCount = sizeof kHelpPages / sizeof kHelpPages[0];
// The tests step through exactly eleven pages with their own table, so a page added or dropped
// here stops the build until that table is looked at as well.
static_assert(kHelpPageCount == 11, "eleven help pages");

// Writes the footer, reads one key; true for ESC. Any other key blanks the
// help window's interior for the next page.
bool wait_for_key(HelpFooter footer) {
  // NoFooter matches neither test and writes nothing: the title screen's own last line already
  // asks for a key.
  if (footer == HelpFooter::EndOfHelp)
    print_help_line(14, "    ...end of help, press any key", attr(ColourRole::White));
  if (footer == HelpFooter::Continue)
    print_help_line(14, "    ...press any key to continue", attr(ColourRole::LightCyan));
  // One call takes one byte. A cursor key sends two, 0 and a scan code, so it answers two waits:
  // in the help it turns two pages. ESC returns before the clearing, as no page follows.
  if (read_key() == kEscape) return true;
  // Without this, a short page would keep the tail of a longer one: after the eleven-line command
  // list, the five-line second page would still show six old lines. It also runs when the title
  // screen ends, where restore_screen then overwrites it.
  clear_area(4, 21, 19, 59);
  return false;
}

}  // namespace

void show_title_screen() {
  save_screen();
  draw_window(kTitleWindow, kProductTitle, ColourRole::LightCyan, ColourRole::LightMagenta);
  clear_area(4, 6, 22, 74);
  int line = 0;
  for (const TitleLine& l : kTitleLines) {
    // An empty text is skipped but still counted below, since the count is the row; the window's
    // interior is already blank.
    if (*l.text) print_title_line(line, l.text, attr(l.role));
    ++line;
  }
  // The result is ignored because ESC ends the title screen just like any other key.
  wait_for_key(HelpFooter::NoFooter);
  restore_screen();
}

void show_help() {
  save_screen();
  draw_window(kHelpWindow, "Help", ColourRole::LightRed, ColourRole::LightGreen);
  // Needed for the first page only; from then on wait_for_key blanks the interior between pages.
  clear_area(4, 21, 19, 59);
  for (int page = 0; page < kHelpPageCount; ++page) {
    const HelpPage& p = kHelpPages[page];
    print_help_line(0, p.title, attr(ColourRole::Yellow));
    // Both limits are needed: a full page has no null entry to stop at, and a shorter one ends at
    // its first null.
    for (int i = 0; i < kHelpBodyLines && p.body[i]; ++i) print_help_line(2 + i, p.body[i], attr(ColourRole::Green));
    bool last = page == kHelpPageCount - 1;
    if (wait_for_key(last ? HelpFooter::EndOfHelp : HelpFooter::Continue)) break;
  }
  // The end of the last page and the break on ESC both come here, so each save_screen has its one
  // restore_screen.
  restore_screen();
}
