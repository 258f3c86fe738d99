// Files written whole or not at all: the new bytes go to a file beside the
// target that only this process can have made, which then takes the
// target's place in one rename. A symbolic link at the target's name is
// replaced, never followed. The one writer of whole files: the list's
// exports, the import's reports and the page files all come through here.
//
// Such an output may also be a stream of the user's own that is already
// there (a pipe, a terminal, /dev/null), written as it is. A stream of
// another user's is refused without waiting for it: nobody else receives
// the list through a FIFO planted at the name.
#ifndef QUORBEL_PLATFORM_FILE_BESIDE_H
#define QUORBEL_PLATFORM_FILE_BESIDE_H

#include <sys/types.h>

#include <string>
#include <string_view>

// The kinds of file written whole, each with its mode. Every one holds
// the list's people, so a new file is 0600 (less where the umask takes
// more away), and a file of another user's at the name lends it nothing:
//   ListExport, Report  always 0600: the user's to share;
//   Page                a page file of the user's own that it replaces
//                       keeps that file's mode.
enum class WholeFileKind { ListExport, Report, Page };

// The mode a new file of that kind at `path` is given.
mode_t whole_file_mode(WholeFileKind kind, const std::string& path);

// A new file FOLDER/.NAME.XXXXXX beside `path`, created exclusively with
// mode 0600 (less where the umask takes more away): its descriptor and its
// name in `temp`, or -1 with errno set.
int create_beside(const std::string& path, std::string& temp);
// The same, with the mode of its kind.
int create_beside(const std::string& path, std::string& temp, WholeFileKind kind);

// Flushes and closes `fd` (from create_beside), then renames `temp` over
// `path`. On failure `temp` is removed and the errno is in `error`.
bool replace_with(int fd, const std::string& temp, const std::string& path, int& error);

// Closes and removes an unfinished file from create_beside.
void discard_beside(int fd, const std::string& temp);

// An output being written: `fd` takes the bytes.
struct OutputFile {
  int fd = -1;
  std::string path;  // the name given
  std::string temp;  // the new file beside it; empty for a stream
};

// Opens `path` for a whole write, in a new file of the kind's mode. An
// existing FIFO, device or terminal, reached through links of the user's
// own or root's only (/dev/stdout, a named pipe), is written as the stream
// it is when it is the user's own or root's, and refused at once, its owner
// named, when it is someone else's. Anything else that is not a regular
// file is refused. False with the reason in `error`.
bool open_output(const std::string& path, WholeFileKind kind, OutputFile& out, std::string& error);
// Flushes and puts the output in place. False with the reason in `error`.
bool finish_output(OutputFile& out, std::string& error);
// Gives up an output: a new file is removed, a stream is closed.
void abandon_output(OutputFile& out);

// open_output, `data`, finish_output.
bool write_whole_file(const std::string& path, std::string_view data, WholeFileKind kind, std::string& error);

#endif  // QUORBEL_PLATFORM_FILE_BESIDE_H
