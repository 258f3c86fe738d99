#include "commands/search.h"

#include "screen/windows.h"

void search_records() { show_error("Unknown Command"); }
void upcase_in_place(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 0x20);
}
