// The terminal's input as the keys a PC keyboard gives: a byte 0 to 255, or
// kKeyScanFlag with the scan code of a key without a character code.
//
// ncurses decodes the escape sequences the terminal description names
// (keypad) into its key codes; key_of_code turns those into keys with one
// table. What is decoded by hand here is only what a terminal sends unasked
// and ncurses does not know: a bracketed paste, whose printable text becomes
// keys, and mouse reports and other sequences, which are dropped. Each of
// those reads is bounded in length and in waiting.
#ifndef QUORBEL_PLATFORM_KEY_DECODING_H
#define QUORBEL_PLATFORM_KEY_DECODING_H

#include <cstddef>
#include <cstdint>

// What one read of ncurses (wget_wch) gives.
struct TerminalInput {
  enum Kind { kNothing, kCharacter, kKeyCode };
  Kind kind;
  uint32_t value;  // the character, or ncurses' key code
};

// Where the rest of an escape sequence comes from.
struct KeySource {
  TerminalInput (*next)(void* context, int milliseconds);  // waits at most that long
  void (*resized)(void* context);                          // ncurses saw the terminal change size
  void* context;
};

// Keys decoded and not handed out yet: the text of a paste, or the key typed
// right after an Esc. What a paste brings beyond the room is dropped.
struct PendingKeys {
  int keys[4096];
  size_t first;
  size_t count;
};

bool take_pending_key(PendingKeys& pending, int* key);

// decode_key's result for input that gives the program no key.
constexpr int kNoKey = -2;

// The key of one input read from the terminal, reading the rest of an
// escape sequence from `source`; keys that come with it wait in `pending`.
int decode_key(TerminalInput input, const KeySource& source, PendingKeys& pending);

#endif  // QUORBEL_PLATFORM_KEY_DECODING_H
