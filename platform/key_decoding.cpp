#include "platform/key_decoding.h"

// Only for the key code names; nothing of ncurses is called here.
#include <curses.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace {

constexpr size_t kPendingRoom = sizeof(PendingKeys::keys) / sizeof(PendingKeys::keys[0]);

void push_pending(PendingKeys& pending, int key) {
  if (key == kNoKey || pending.count == kPendingRoom) return;
  pending.keys[(pending.first + pending.count++) % kPendingRoom] = key;
}

// ncurses' key codes and the keys they are on a PC keyboard.
struct KeyCode {
  uint32_t code;
  int key;
};
constexpr KeyCode kKeyCodes[] = {
    {KEY_BACKSPACE, 8},
    {KEY_ENTER, 13},
    {KEY_UP, kKeyScanFlag | 0x48},
    {KEY_DOWN, kKeyScanFlag | 0x50},
    {KEY_LEFT, kKeyScanFlag | 0x4B},
    {KEY_RIGHT, kKeyScanFlag | 0x4D},
    {KEY_HOME, kKeyScanFlag | 0x47},
    {KEY_END, kKeyScanFlag | 0x4F},
    {KEY_PPAGE, kKeyScanFlag | 0x49},
    {KEY_NPAGE, kKeyScanFlag | 0x51},
    {KEY_IC, kKeyScanFlag | 0x52},
    {KEY_DC, kKeyScanFlag | 0x53},
    {KEY_B2, kKeyScanFlag | 0x4C},
    {KEY_F(1), kKeyScanFlag | 0x3B},
    {KEY_F(2), kKeyScanFlag | 0x3C},
    {KEY_F(3), kKeyScanFlag | 0x3D},
    {KEY_F(4), kKeyScanFlag | 0x3E},
    {KEY_F(5), kKeyScanFlag | 0x3F},
    {KEY_F(6), kKeyScanFlag | 0x40},
    {KEY_F(7), kKeyScanFlag | 0x41},
    {KEY_F(8), kKeyScanFlag | 0x42},
    {KEY_F(9), kKeyScanFlag | 0x43},
    {KEY_F(10), kKeyScanFlag | 0x44},
    {KEY_F(11), kKeyScanFlag | 0x85},
    {KEY_F(12), kKeyScanFlag | 0x86},
};

// A typed character as the byte a PC keyboard gives.
int byte_of(uint32_t ch) {
  if (ch == 127) return 8;  // what most terminals send for Backspace
  if (ch < 128) return static_cast<int>(ch);
  int byte = cp437_from_unicode(static_cast<char32_t>(ch));
  // A character code page 437 lacks arrives as a byte the editor refuses.
  return byte >= 0 ? byte : 0xFF;
}

// The next character of a sequence the terminal is sending: its bytes come
// together, so a short wait is plenty. False when none came, or a key code
// came instead (which is dropped).
bool next_char(const KeySource& source, int milliseconds, uint32_t* ch) {
  TerminalInput in = source.next(source.context, milliseconds);
  *ch = in.value;
  return in.kind == TerminalInput::kCharacter;
}

// Drops the next `count` characters of a sequence (fewer if it ends sooner).
void skip_chars(const KeySource& source, int count) {
  uint32_t c;
  for (int i = 0; i < count && next_char(source, 50, &c); ++i) {
  }
}

constexpr int kNotASequence = -1;

// Reads the rest of a control sequence after ESC [: its parameter and
// intermediate bytes (at most the first 15 kept) and its final byte, or
// kNotASequence.
int read_control_sequence(const KeySource& source, char (&parameters)[16]) {
  size_t n = 0;
  parameters[0] = 0;
  for (int i = 0; i < 256; ++i) {
    uint32_t c;
    if (!next_char(source, 50, &c)) return kNotASequence;
    if (c >= 0x40 && c <= 0x7E) return static_cast<int>(c);
    if (c < 0x20 || c > 0x3F) return kNotASequence;
    if (n + 1 < sizeof parameters) {
      parameters[n++] = static_cast<char>(c);
      parameters[n] = 0;
    }
  }
  return kNotASequence;
}

// A bracketed paste: its printable text becomes keys, its line breaks and
// other control characters are dropped, up to the closing ESC [ 201 ~ or
// until the terminal pauses for half a second.
void read_paste(const KeySource& source, PendingKeys& pending) {
  for (;;) {
    TerminalInput in = source.next(source.context, 500);
    if (in.kind == TerminalInput::kNothing) return;
    if (in.kind == TerminalInput::kKeyCode) continue;
    uint32_t c = in.value;
    if (c == 27) {
      char parameters[16];
      if (next_char(source, 50, &c) && c == '[' && read_control_sequence(source, parameters) == '~' &&
          std::strcmp(parameters, "201") == 0)
        return;
      continue;
    }
    if (c >= 0x20 && c != 0x7F) push_pending(pending, byte_of(c));
  }
}

// The rest of a mouse report that the terminal sends unasked: SGR reports
// end in M or m, the older ones are three bytes.
void skip_mouse_report(const KeySource& source) {
  uint32_t c;
  if (!next_char(source, 50, &c)) return;
  if ((c >= '0' && c <= '9') || c == ';' || c == '<') {
    for (int i = 0; i < 32 && c != 'M' && c != 'm'; ++i)
      if (!next_char(source, 50, &c)) return;
    return;
  }
  skip_chars(source, 2);
}

// The key of one of ncurses' key codes, or kNoKey for one the program has
// no use for.
int key_of_code(uint32_t code, const KeySource& source) {
  if (code == KEY_RESIZE) {
    source.resized(source.context);
    return kNoKey;
  }
  if (code == KEY_MOUSE) {
    skip_mouse_report(source);
    return kNoKey;
  }
  for (const KeyCode& k : kKeyCodes)
    if (k.code == code) return k.key;
  return kNoKey;
}

// After an Esc: a lone Esc is the key itself; an escape sequence that
// ncurses does not know (a paste, a mouse report, a terminal's report) is
// dropped whole, or gives its pasted text.
int decode_escape(const KeySource& source, PendingKeys& pending) {
  TerminalInput in = source.next(source.context, 10);
  if (in.kind == TerminalInput::kNothing) return 27;
  if (in.kind == TerminalInput::kKeyCode) {
    push_pending(pending, key_of_code(in.value, source));
    return 27;
  }
  uint32_t c = in.value;
  if (c == '[') {
    char parameters[16];
    int final_byte = read_control_sequence(source, parameters);
    if (final_byte == '~' && std::strcmp(parameters, "200") == 0) read_paste(source, pending);
    if (final_byte == 'M' && parameters[0] == 0) skip_chars(source, 3);  // an old-style mouse report
    return kNoKey;
  }
  if (c == 'O') {
    skip_chars(source, 1);
    return kNoKey;
  }
  if (c == ']' || c == 'P' || c == '_' || c == '^') {
    // A string sequence: up to BEL or ESC backslash.
    for (int i = 0; i < 4096; ++i) {
      if (!next_char(source, 50, &c) || c == 7) break;
      if (c == 27) {
        next_char(source, 50, &c);
        break;
      }
    }
    return kNoKey;
  }
  push_pending(pending, byte_of(c));
  return 27;
}

}  // namespace

bool take_pending_key(PendingKeys& pending, int* key) {
  if (pending.count == 0) return false;
  *key = pending.keys[pending.first];
  pending.first = (pending.first + 1) % kPendingRoom;
  --pending.count;
  return true;
}

int decode_key(TerminalInput input, const KeySource& source, PendingKeys& pending) {
  if (input.kind == TerminalInput::kKeyCode) return key_of_code(input.value, source);
  if (input.kind == TerminalInput::kNothing) return kNoKey;
  return input.value == 27 ? decode_escape(source, pending) : byte_of(input.value);
}
