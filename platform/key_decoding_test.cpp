/*
 * Feeds scripted terminal input through decode_key and compares the keys that come out. A case is
 * a list of steps built by text, code and pause and joined with +. scripted_input plays it back
 * both as the first read of a key and as the source that decode_key reads the rest of a sequence
 * from, so the two share one position in the script. Time is only counted, not waited for, so long
 * pauses cost nothing.
 */
#include "platform/key_decoding.h"

#include <gtest/gtest.h>

#include <curses.h>

#include <string>
#include <vector>

#include "platform/terminal.h"

namespace {

// What the terminal sends, as ncurses hands it over: characters, key codes
// and pauses, read by the same loop as terminal_read_key's.
struct Step {
  // kPause has no counterpart in TerminalInput: scripted_input uses it up, and the decoder sees at
  // most a kNothing.
  enum Kind { kCharacter, kKeyCode, kPause } kind;
  uint32_t value;  // the character, the key code, or the pause in milliseconds
};
using Input = std::vector<Step>;

Input text(const std::u32string& characters) {
  Input in;
  for (char32_t c : characters) in.push_back({Step::kCharacter, static_cast<uint32_t>(c)});
  return in;
}
Input code(int key_code) { return {{Step::kKeyCode, static_cast<uint32_t>(key_code)}}; }
Input pause(int milliseconds) { return {{Step::kPause, static_cast<uint32_t>(milliseconds)}}; }
Input operator+(Input a, const Input& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `next` is the step to be read, moved on by scripted_input; a pause partly waited out stays in
// `steps` with its value lowered.
struct Terminal {
  Input steps;
  size_t next = 0;
  int resizes = 0;
};

// A pause longer than the wait uses the wait up and gives nothing; the
// step after a pause comes once the pause is over.
TerminalInput scripted_input(void* context, int milliseconds) {
  Terminal& t = *static_cast<Terminal*>(context);
  while (t.next < t.steps.size()) {
    Step& s = t.steps[t.next];
    if (s.kind != Step::kPause) break;
    // The wait runs out first. In the lone Esc case the pause of 200 loses 10 to decode_escape's
    // wait, so Esc stands alone, then 100 to the next read; the 90 left fit in the read after
    // that, which gives the a.
    if (s.value > static_cast<uint32_t>(milliseconds)) {
      s.value -= static_cast<uint32_t>(milliseconds);
      return {TerminalInput::kNothing, 0};
    }
    // What remains of the wait goes on to the next step, so pauses in a row add up.
    milliseconds -= static_cast<int>(s.value);
    ++t.next;
  }
  // The end of the script is a terminal that stays silent, which is how an Esc as the last key
  // comes out as 27.
  if (t.next == t.steps.size()) return {TerminalInput::kNothing, 0};
  const Step& s = t.steps[t.next++];
  return {s.kind == Step::kKeyCode ? TerminalInput::kKeyCode : TerminalInput::kCharacter, s.value};
}

void count_resize(void* context) { ++static_cast<Terminal*>(context)->resizes; }

struct Keys {
  std::vector<int> keys;
  int resizes;
};

Keys keys_of(const Input& input) {
  Terminal t{input};
  KeySource source{scripted_input, count_resize, &t};
  // Static, so it keeps its contents between calls and has to be cleared before each case.
  static PendingKeys pending;
  pending = PendingKeys{};
  Keys out;
  for (;;) {
    int key;
    // Waiting keys go out before more input is read. For Esc and q decode_key returns 27 and
    // leaves the q here, so reading on first would put later keys ahead of it.
    if (take_pending_key(pending, &key)) {
      out.keys.push_back(key);
      continue;
    }
    // Tested only once the waiting keys are out, or the text of a paste that ends the script would
    // be lost.
    if (t.next == t.steps.size()) break;
    key = decode_key(scripted_input(&t, 100), source, pending);
    if (key != kNoKey) out.keys.push_back(key);
  }
  out.resizes = t.resizes;
  return out;
}

std::vector<int> bytes(const std::string& s) {
  std::vector<int> keys;
  // Through unsigned char, a byte above 127 comes out as 128 to 255, as decode_key gives it, not
  // negative.
  for (unsigned char c : s) keys.push_back(c);
  return keys;
}
std::vector<int> scan(int scan_code) { return {kKeyScanFlag | scan_code}; }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::u32string repeated(char32_t c, size_t n) { return std::u32string(n, c); }

TEST(KeyDecoding, WhatTheProgramGets) {
  struct Case {
    const char* what;
    Input input;
    std::vector<int> keys;
    int resizes;
  };
  // The bounds show in what is left over. Of 260 digits after ESC [ the reader takes 256, so four
  // and the ~ are typed as keys; a paste of 5000 fills the 4096 places, and the b after it arrives
  // once they are emptied. A pause of 600 ends a paste at 500, and the 100 left just fits the next
  // read.
  const Case cases[] = {
      // Typed characters.
      {"printable ASCII", text(U"aZ ~"), bytes("aZ ~"), 0},
      {"control characters as they are", text(U"\x01\r\t\x03"), bytes("\x01\r\t\x03"), 0},
      {"DEL is Backspace", text(U"\x7F"), {8}, 0},
      {"code page 437 characters", text(U"\u00E9\u2592\u00A3"), {0x82, 0xB1, 0x9C}, 0},
      {"a character outside code page 437", text(U"\u4E2D"), {0xFF}, 0},
      // ncurses' key codes, one row of the table each.
      {"Backspace", code(KEY_BACKSPACE), {8}, 0},
      {"keypad Enter", code(KEY_ENTER), {13}, 0},
      {"Up", code(KEY_UP), scan(0x48), 0},
      {"Down", code(KEY_DOWN), scan(0x50), 0},
      {"Left", code(KEY_LEFT), scan(0x4B), 0},
      {"Right", code(KEY_RIGHT), scan(0x4D), 0},
      {"Home", code(KEY_HOME), scan(0x47), 0},
      {"End", code(KEY_END), scan(0x4F), 0},
      {"Page Up", code(KEY_PPAGE), scan(0x49), 0},
      {"Page Down", code(KEY_NPAGE), scan(0x51), 0},
      {"Insert", code(KEY_IC), scan(0x52), 0},
      {"Delete", code(KEY_DC), scan(0x53), 0},
      {"keypad 5", code(KEY_B2), scan(0x4C), 0},
      {"F1 to F10", code(KEY_F(1)) + code(KEY_F(2)) + code(KEY_F(3)) + code(KEY_F(4)) + code(KEY_F(5)) +
                        code(KEY_F(6)) + code(KEY_F(7)) + code(KEY_F(8)) + code(KEY_F(9)) + code(KEY_F(10)),
       scan(0x3B) + scan(0x3C) + scan(0x3D) + scan(0x3E) + scan(0x3F) + scan(0x40) + scan(0x41) + scan(0x42) +
           scan(0x43) + scan(0x44),
       0},
      {"F11 and F12", code(KEY_F(11)) + code(KEY_F(12)), scan(0x85) + scan(0x86), 0},
      {"a key the program has no use for", code(KEY_F(13)) + code(KEY_BTAB) + text(U"a"), bytes("a"), 0},
      {"a change of size", code(KEY_RESIZE) + text(U"a"), bytes("a"), 1},
      // Esc.
      {"a lone Esc", text(U"\x1B") + pause(200) + text(U"a"), bytes("\x1B" "a"), 0},
      {"Esc as the last key", text(U"\x1B"), bytes("\x1B"), 0},
      {"Esc and a key typed at once", text(U"\x1B" "q"), bytes("\x1B" "q"), 0},
      {"Esc and DEL at once", text(U"\x1B\x7F"), {27, 8}, 0},
      {"Esc and a key code at once", text(U"\x1B") + code(KEY_UP), {27, kKeyScanFlag | 0x48}, 0},
      {"Esc and a change of size at once", text(U"\x1B") + code(KEY_RESIZE), {27}, 1},
      // Bracketed paste.
      {"a paste keeps its printable text", text(U"\x1B[200~Pas\nted\x1B[201~x"), bytes("Pastedx"), 0},
      {"a paste drops control characters and DEL", text(U"\x1B[200~a\tb\rc\x7F" "d\x01\x1B[201~"), bytes("abcd"), 0},
      {"a paste drops key codes and sequences", text(U"\x1B[200~a") + code(KEY_UP) + text(U"b\x1B[Ac\x1BZd\x1B[201~"),
       bytes("abcd"), 0},
      {"a paste of code page 437 text", text(U"\x1B[200~\u00E9t\u00E9\x1B[201~"), {0x82, 't', 0x82}, 0},
      {"a paste ends at a pause of half a second", text(U"\x1B[200~ab") + pause(600) + text(U"\x7F"),
       bytes("ab") + std::vector<int>{8}, 0},
      {"a paste keeps what there is room for", text(U"\x1B[200~" + repeated('a', 5000) + U"\x1B[201~b"),
       bytes(std::string(4096, 'a') + "b"), 0},
      // Mouse reports and other sequences ncurses does not know.
      {"an SGR mouse report", text(U"\x1B[<0;10;10M\x1B[<0;10;10mx"), bytes("x"), 0},
      {"an old-style mouse report", text(U"\x1B[M !!x"), bytes("x"), 0},
      {"an old-style mouse report ncurses saw", code(KEY_MOUSE) + text(U" !!x"), bytes("x"), 0},
      {"an SGR mouse report ncurses saw", code(KEY_MOUSE) + text(U"<0;10;10Mx"), bytes("x"), 0},
      {"a control sequence of a key ncurses does not know", text(U"\x1B[1;5Ax"), bytes("x"), 0},
      {"a control sequence cut by a pause", text(U"\x1B[12") + pause(100) + text(U"x"), bytes("x"), 0},
      {"a control sequence broken by a control character", text(U"\x1B[1\x01x"), bytes("x"), 0},
      {"a control sequence gives up after 256 bytes", text(U"\x1B[" + repeated('1', 260) + U"~"),
       bytes("1111~"), 0},
      {"an SS3 sequence", text(U"\x1BOxy"), bytes("y"), 0},
      {"a string sequence ended by BEL", text(U"\x1B]0;title\ax"), bytes("x"), 0},
      {"a string sequence ended by ESC \\", text(U"\x1BP1$r0m\x1B\\x"), bytes("x"), 0},
      {"a string sequence gives up after 4096 bytes", text(U"\x1B_" + repeated('a', 4100)), bytes("aaaa"), 0},
  };
  for (const Case& c : cases) {
    Keys k = keys_of(c.input);
    EXPECT_EQ(c.keys, k.keys) << c.what;
    EXPECT_EQ(c.resizes, k.resizes) << c.what;
  }
}

}  // namespace
