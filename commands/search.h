#ifndef QUORBEL_COMMANDS_SEARCH_H
#define QUORBEL_COMMANDS_SEARCH_H

// S: shows each record with a field that begins with the search string.
void search_records();
// Turns a to z into A to Z in place; every other byte stays.
void upcase_in_place(char* text);

#endif  // QUORBEL_COMMANDS_SEARCH_H
