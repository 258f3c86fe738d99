// The one way the program asks a question: a prompt and an empty field of
// fixed width on row 21 of the input window, ended only by Enter.
#ifndef QUORBEL_SCREEN_LINE_EDITOR_H
#define QUORBEL_SCREEN_LINE_EDITOR_H

#include <cstdint>

// Asks `prompt` and returns the number of characters entered (0 to
// max_length). With 1 or more the buffer holds them and a 0 byte after; with
// 0 the buffer is untouched. The buffer holds at least max_length + 1 bytes.
int edit_line(const char* prompt, char* buffer, uint8_t prompt_attribute, int max_length);

// The decimal value of an answer: leading blanks and tabs skipped, one
// optional minus sign, then digits up to the first other byte; 0 without digits.
long decimal_value(const char* text);

#endif  // QUORBEL_SCREEN_LINE_EDITOR_H
