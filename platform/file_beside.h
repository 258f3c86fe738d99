// A file written whole or not at all: the new bytes go to a file beside
// the target that only this process can have made, which then takes the
// target's place in one rename. A symbolic link at the target's name is
// replaced, never followed.
#ifndef QUORBEL_PLATFORM_FILE_BESIDE_H
#define QUORBEL_PLATFORM_FILE_BESIDE_H

#include <string>

// A new file FOLDER/.NAME.XXXXXX beside `path`, created exclusively with
// mode 0600: its descriptor and its name in `temp`, or -1 with errno set.
int create_beside(const std::string& path, std::string& temp);

// Flushes and closes `fd` (from create_beside), then renames `temp` over
// `path`. On failure `temp` is removed and the errno is in `error`.
bool replace_with(int fd, const std::string& temp, const std::string& path, int& error);

// Closes and removes an unfinished file from create_beside.
void discard(int fd, const std::string& temp);

#endif  // QUORBEL_PLATFORM_FILE_BESIDE_H
