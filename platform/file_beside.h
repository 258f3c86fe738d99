// Files written whole or not at all: the new bytes go to a file beside the
// target that only this process can have made, which then takes the
// target's place in one rename. A symbolic link at the target's name is
// replaced, never followed. The one writer of whole files: the list's
// exports, the import's reports and the page files all come through here.
#ifndef QUORBEL_PLATFORM_FILE_BESIDE_H
#define QUORBEL_PLATFORM_FILE_BESIDE_H

#include <sys/types.h>

#include <string>
#include <string_view>

// The kinds of file written whole, each with its mode:
//   ListExport, Report  0600: they hold the people of the list, and are
//                       the user's to share;
//   Page                the mode of the file it replaces, else what the
//                       umask leaves of 0666, as any program's output.
enum class WholeFileKind { ListExport, Report, Page };

// The mode a new file of that kind at `path` is given.
mode_t whole_file_mode(WholeFileKind kind, const std::string& path);

// A new file FOLDER/.NAME.XXXXXX beside `path`, created exclusively with
// mode 0600: its descriptor and its name in `temp`, or -1 with errno set.
int create_beside(const std::string& path, std::string& temp);
// The same, with the mode of its kind.
int create_beside(const std::string& path, std::string& temp, WholeFileKind kind);

// Flushes and closes `fd` (from create_beside), then renames `temp` over
// `path`. On failure `temp` is removed and the errno is in `error`.
bool replace_with(int fd, const std::string& temp, const std::string& path, int& error);

// Closes and removes an unfinished file from create_beside.
void discard_beside(int fd, const std::string& temp);

// Writes `data` to `path` whole or not at all, in a file of the kind's
// mode. A pipe or a terminal at `path` (-o /dev/stdout, a named pipe), or a
// link to one, is written as the stream it is: renaming over it would
// replace it. Anything else that is not a regular file is refused. False
// with the reason in `error`.
bool write_whole_file(const std::string& path, std::string_view data, WholeFileKind kind, std::string& error);

#endif  // QUORBEL_PLATFORM_FILE_BESIDE_H
