#ifndef QUORBEL_TEXT_TITLE_HELP_H
#define QUORBEL_TEXT_TITLE_HELP_H

// The title screen at start-up; waits for a key and restores the screen.
void show_title_screen();
// H and ?: the eleven help pages; ESC ends them.
void show_help();

#endif  // QUORBEL_TEXT_TITLE_HELP_H
