// The terminal on ncursesw: shows the screen model cell by cell as code
// page 437 glyphs in PC colours, and reads keys, which key_decoding turns
// into the bytes a PC keyboard gives.
#include "platform/terminal_ncurses.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/cp437.h"
#include "platform/key_decoding.h"
#include "platform/terminal.h"

namespace {

SCREEN* term_screen;
FILE* term_out;  // where the terminal's output goes
bool utf8;
bool colour;      // the terminal has colours and NO_COLOR is not set
bool bright_fg;   // 16 foreground colours; otherwise 8 plus bold
bool too_small;   // the notice of the size needed is showing
bool shown_valid; // `shown` holds what the terminal shows
Cell shown[kScreenRows][kScreenColumns];
Cell model[kScreenRows][kScreenColumns];
int model_row, model_column;
bool model_cursor;
short pair_of[256];  // colour pair of each attribute, allocated on first use
short next_pair = 1;

volatile sig_atomic_t stop_requested;

void on_stop_signal(int) { stop_requested = 1; }

// PC colour numbers in curses order: the PC has blue at 1 and red at 4,
// curses the other way round.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

attr_t rendition(uint8_t a, short* pair) {
  int fg = a & 0x0F;
  int bg = (a >> 4) & 0x07;
  *pair = 0;
  if (!colour) {
    // Monochrome: 7 normal, 15 bright, a coloured background in reverse.
    attr_t r = A_NORMAL;
    if (bg != 0) r |= A_REVERSE;
    if (fg & 8) r |= A_BOLD;
    return r;
  }
  attr_t r = A_NORMAL;
  short cfg = kCursesColour[fg & 7];
  if (fg & 8) {
    if (bright_fg)
      cfg = static_cast<short>(cfg + 8);
    else
      r |= A_BOLD;
  }
  int key = bg << 4 | (bright_fg ? fg : (fg & 7));
  if (pair_of[key] == 0 && next_pair < COLOR_PAIRS) {
    init_pair(next_pair, cfg, kCursesColour[bg]);
    pair_of[key] = next_pair++;
  }
  *pair = pair_of[key];
  return r;
}

void draw_cell(int r, int c, Cell cell) {
  short pair;
  attr_t a = rendition(cell.attr, &pair);
  cchar_t cc;
  if (utf8) {
    wchar_t w[2] = {static_cast<wchar_t>(kCp437Glyphs[cell.ch]), 0};
    setcchar(&cc, w, a, pair, nullptr);
    mvadd_wch(r, c, &cc);
    return;
  }
  // Without UTF-8 the frames use the terminal's line drawing and anything
  // else outside ASCII shows as '?'.
  chtype ch;
  switch (cell.ch) {
    case 0xDA: ch = ACS_ULCORNER; break;
    case 0xBF: ch = ACS_URCORNER; break;
    case 0xC0: ch = ACS_LLCORNER; break;
    case 0xD9: ch = ACS_LRCORNER; break;
    case 0xC4: ch = ACS_HLINE; break;
    case 0xB3: ch = ACS_VLINE; break;
    case 0xB1: ch = ACS_CKBOARD; break;
    default: ch = cell.ch >= 0x20 && cell.ch < 0x7F ? cell.ch : (cell.ch == 0 ? ' ' : '?');
  }
  mvaddch(r, c, ch | a | COLOR_PAIR(pair));
}

void show_cursor_state() {
  move(model_row < kScreenRows ? model_row : kScreenRows - 1,
       model_column < kScreenColumns ? model_column : kScreenColumns - 1);
  curs_set(model_cursor ? 1 : 0);
}

void redraw() {
  int rows, columns;
  getmaxyx(stdscr, rows, columns);
  too_small = rows < kScreenRows || columns < kScreenColumns;
  erase();
  if (too_small) {
    shown_valid = false;
    curs_set(0);
    mvaddstr(0, 0, "Quorbel needs a terminal of 80x25");
    mvaddstr(1, 0, "or more. Please make it larger.");
    refresh();
    return;
  }
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) draw_cell(r, c, model[r][c]);
  std::memcpy(shown, model, sizeof shown);
  shown_valid = true;
  show_cursor_state();
  clearok(curscr, TRUE);
  refresh();
}

// An underline cursor where the terminal can set the cursor's shape.
void underline_cursor(bool on) {
  if (on)
    terminal_send_capability(term_out, "Ss", 3);
  else
    terminal_send_capability(term_out, "Se", -1);
}

bool input_gone() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}


PendingKeys pending;

// One read of the terminal, waiting at most `milliseconds`; between reads
// it waits 100 ms, so that the key reader looks for a closed terminal and
// for a signal from outside ten times a second.
TerminalInput read_input(void*, int milliseconds) {
  wtimeout(stdscr, milliseconds);
  wint_t ch;
  int kind = wget_wch(stdscr, &ch);
  wtimeout(stdscr, 100);
  if (kind == ERR) return {TerminalInput::kNothing, 0};
  return {kind == KEY_CODE_YES ? TerminalInput::kKeyCode : TerminalInput::kCharacter, static_cast<uint32_t>(ch)};
}

void resized(void*) { redraw(); }

constexpr KeySource kTerminalKeys = {read_input, resized, nullptr};

}  // namespace

bool terminal_open_on(const char* type, FILE* out, FILE* in) {
  std::setlocale(LC_CTYPE, "");  // the character set is all the program needs of the locale
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  term_screen = newterm(type, out, in);
  if (!term_screen) return false;
  term_out = out;
  set_term(term_screen);
  // ncurses 6.4 flushes its output at every cursor movement until the
  // screen has once been left and taken up again, so that a full draw goes
  // out in one write a line or a gap; left here, before anything is drawn,
  // the first refresh takes the screen up again and a draw goes out in a
  // few writes of its buffer. The terminal is shown the same.
  endwin();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  wtimeout(stdscr, 100);
  const char* no_colour = std::getenv("NO_COLOR");
  colour = has_colors() && !(no_colour && *no_colour);
  if (colour) {
    start_color();
    bright_fg = COLORS >= 16;
  }
  // A signal from outside only sets a flag; the key reader sees it, and the
  // program saves and leaves as when the terminal closes. In raw mode the
  // keyboard sends no signals: Ctrl-C and Ctrl-\ arrive as keys.
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(s, &sa, nullptr);
  underline_cursor(true);
  curs_set(0);
  shown_valid = false;
  return true;
}

bool terminal_open(char* why, size_t size) {
  const char* type = std::getenv("TERM");
  if (!isatty(STDIN_FILENO)) {
    std::snprintf(why, size, "standard input is not a terminal");
  } else if (!isatty(STDOUT_FILENO)) {
    std::snprintf(why, size, "standard output is not a terminal");
  } else if (type == nullptr || *type == 0) {
    std::snprintf(why, size, "TERM is not set");
  } else if (!terminal_open_on(nullptr, stdout, stdin)) {
    std::snprintf(why, size, "unknown terminal type '%s'", type);
  } else if (!terminal_can_move_cursor()) {
    std::snprintf(why, size, "the terminal '%s' cannot move the cursor", type);
    terminal_close("", 7);
  } else {
    return true;
  }
  return false;
}

bool terminal_has_colour() {
  if (term_screen) return colour;
  const char* no_colour = std::getenv("NO_COLOR");
  return !(no_colour && *no_colour);
}

void terminal_show(const Cell cells[kScreenRows][kScreenColumns], int cursor_row, int cursor_column,
                   bool cursor_visible) {
  std::memcpy(model, cells, sizeof model);
  model_row = cursor_row;
  model_column = cursor_column;
  model_cursor = cursor_visible;
  if (too_small) return;
  if (!shown_valid) {
    redraw();
    return;
  }
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      if (std::memcmp(&shown[r][c], &model[r][c], sizeof(Cell)) != 0) {
        draw_cell(r, c, model[r][c]);
        shown[r][c] = model[r][c];
      }
  show_cursor_state();
  refresh();
}

int terminal_read_key() {
  for (;;) {
    if (stop_requested) return kKeyClosed;
    int key;
    if (take_pending_key(pending, &key)) return key;
    TerminalInput in = read_input(nullptr, 100);
    if (in.kind == TerminalInput::kNothing) {
      if (input_gone()) return kKeyClosed;
      continue;
    }
    // While the notice of the size needed shows, only a change of size counts.
    if (too_small && !(in.kind == TerminalInput::kKeyCode && in.value == KEY_RESIZE)) continue;
    key = decode_key(in, kTerminalKeys, pending);
    if (key != kNoKey) return key;
  }
}

void terminal_beep() {
  if (term_screen) terminal_send_capability(term_out, "bel", -1);
}

void terminal_close(const char* farewell, uint8_t attribute) {
  if (!term_screen) return;
  curs_set(1);
  underline_cursor(false);
  endwin();
  // Leave the user's terminal cleared with the farewell at its top left, in
  // its colour, and the terminal's own colours after it.
  terminal_send_capability(term_out, "clear", -1);
  if (colour && *farewell) terminal_send_capability(term_out, "setaf", kCursesColour[attribute & 7]);
  std::fputs(farewell, term_out);
  if (colour && *farewell) terminal_send_capability(term_out, "sgr0", -1);
  std::fflush(term_out);
  delscreen(term_screen);
  term_screen = nullptr;
}
