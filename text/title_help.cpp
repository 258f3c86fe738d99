/*
 * Answers a request for help with an error message and shows nothing as title screen.
 */
#include "text/title_help.h"

#include "screen/windows.h"

void show_title_screen() {}
void show_help() { show_error("Unknown Command"); }
