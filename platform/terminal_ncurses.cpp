// The terminal on ncursesw: shows the screen model cell by cell as code
// page 437 glyphs in PC colours, and turns the terminal's keys into the
// bytes a PC keyboard gives.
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

int scan_code(int key) {
  switch (key) {
    case KEY_UP: return 0x48;
    case KEY_DOWN: return 0x50;
    case KEY_LEFT: return 0x4B;
    case KEY_RIGHT: return 0x4D;
    case KEY_HOME: return 0x47;
    case KEY_END: return 0x4F;
    case KEY_PPAGE: return 0x49;
    case KEY_NPAGE: return 0x51;
    case KEY_IC: return 0x52;
    case KEY_DC: return 0x53;
    case KEY_B2: return 0x4C;
    case KEY_F(11): return 0x85;
    case KEY_F(12): return 0x86;
    default:
      if (key >= KEY_F(1) && key <= KEY_F(10)) return 0x3B + (key - KEY_F(1));
      return -1;
  }
}

bool input_gone() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}


// Keys decoded but not handed out yet: the text of a paste, or the key
// typed right after an Esc.
constexpr int kNoKey = -2;
int pending[4096];
size_t pending_first, pending_count;

void push_pending(int key) {
  if (key == kNoKey || pending_count == sizeof pending / sizeof pending[0]) return;
  pending[(pending_first + pending_count++) % (sizeof pending / sizeof pending[0])] = key;
}

int take_pending() {
  int key = pending[pending_first];
  pending_first = (pending_first + 1) % (sizeof pending / sizeof pending[0]);
  --pending_count;
  return key;
}

// A typed character as the byte a PC keyboard gives.
int byte_of(wint_t ch) {
  if (ch == 127) return 8;  // what most terminals send for Backspace
  if (ch < 128) return static_cast<int>(ch);
  int byte = cp437_from_unicode(static_cast<char32_t>(ch));
  // A character code page 437 lacks arrives as a byte the editor refuses.
  return byte >= 0 ? byte : 0xFF;
}

// The next character of a sequence the terminal is sending: its bytes come
// together, so a short wait is plenty. ERR when none came.
int next_char(wint_t* ch, int milliseconds) {
  wtimeout(stdscr, milliseconds);
  int kind = wget_wch(stdscr, ch);
  wtimeout(stdscr, 100);
  return kind;
}

// Drops the next `count` characters of a sequence (fewer if it ends sooner).
void skip_chars(int count) {
  wint_t c;
  for (int i = 0; i < count && next_char(&c, 50) == OK; ++i) {
  }
}

// Reads the rest of a control sequence after ESC [: its parameter and
// intermediate bytes (at most the first 15 kept) and its final byte, or ERR.
int read_control_sequence(char (&parameters)[16]) {
  size_t n = 0;
  parameters[0] = 0;
  for (int i = 0; i < 256; ++i) {
    wint_t c;
    if (next_char(&c, 50) != OK) return ERR;
    if (c >= 0x40 && c <= 0x7E) return static_cast<int>(c);
    if (c < 0x20 || c > 0x3F) return ERR;  // not a control sequence after all
    if (n + 1 < sizeof parameters) {
      parameters[n++] = static_cast<char>(c);
      parameters[n] = 0;
    }
  }
  return ERR;
}

// A bracketed paste: its printable text becomes keys, its line breaks and
// other control characters are dropped, up to the closing ESC [ 201 ~ (or
// until the terminal stops sending).
void read_paste() {
  for (;;) {
    wint_t c;
    int kind = next_char(&c, 500);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) continue;
    if (c == 27) {
      char parameters[16];
      if (next_char(&c, 50) == OK && c == '[' && read_control_sequence(parameters) == '~' &&
          std::strcmp(parameters, "201") == 0)
        return;
      continue;
    }
    if (c >= 0x20 && c != 0x7F) push_pending(byte_of(c));
  }
}

// The rest of a mouse report that the terminal sends unasked: SGR reports
// end in M or m, the older ones are three bytes.
void skip_mouse_report() {
  wint_t c;
  if (next_char(&c, 50) != OK) return;
  if ((c >= '0' && c <= '9') || c == ';' || c == '<') {
    for (int i = 0; i < 32 && c != 'M' && c != 'm'; ++i)
      if (next_char(&c, 50) != OK) return;
    return;
  }
  skip_chars(2);
}

// A key ncurses decoded, as the PC keyboard gives it: a byte, the scan code
// flag with the key's scan code, or kNoKey for a key the program has no use for.
int key_of_code(wint_t ch) {
  if (ch == KEY_RESIZE) {
    redraw();
    return kNoKey;
  }
  if (ch == KEY_MOUSE) {
    skip_mouse_report();
    return kNoKey;
  }
  if (ch == KEY_BACKSPACE) return 8;
  if (ch == KEY_ENTER) return 13;
  int scan = scan_code(static_cast<int>(ch));
  return scan >= 0 ? kKeyScanFlag | scan : kNoKey;
}

// After an Esc: a lone Esc is the key itself; an escape sequence that
// ncurses does not know (a paste, a mouse report, a terminal's report) is
// dropped whole, or gives its pasted text.
int decode_escape() {
  wint_t c;
  int kind = next_char(&c, 10);
  if (kind == ERR) return 27;
  if (kind == KEY_CODE_YES) {
    push_pending(key_of_code(c));
    return 27;
  }
  if (c == '[') {
    char parameters[16];
    int final_byte = read_control_sequence(parameters);
    if (final_byte == '~' && std::strcmp(parameters, "200") == 0) read_paste();
    if (final_byte == 'M' && parameters[0] == 0) skip_chars(3);  // an old-style mouse report
    return kNoKey;
  }
  if (c == 'O') {
    skip_chars(1);
    return kNoKey;
  }
  if (c == ']' || c == 'P' || c == '_' || c == '^') {
    // A string sequence: up to BEL or ESC backslash.
    for (int i = 0; i < 4096; ++i) {
      if (next_char(&c, 50) != OK || c == 7) break;
      if (c == 27) {
        next_char(&c, 50);
        break;
      }
    }
    return kNoKey;
  }
  push_pending(byte_of(c));
  return 27;
}

}  // namespace

bool terminal_open_on(const char* type, FILE* out, FILE* in) {
  std::setlocale(LC_CTYPE, "");  // the character set is all the program needs of the locale
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  term_screen = newterm(type, out, in);
  if (!term_screen) return false;
  term_out = out;
  set_term(term_screen);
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
    if (pending_count > 0) return take_pending();
    wint_t ch;
    int kind = wget_wch(stdscr, &ch);
    if (kind == ERR) {
      if (input_gone()) return kKeyClosed;
      continue;
    }
    if (too_small && !(kind == KEY_CODE_YES && ch == KEY_RESIZE)) continue;
    int key = kind == KEY_CODE_YES ? key_of_code(ch) : ch == 27 ? decode_escape() : byte_of(ch);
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
