// Where the password of a CardDAV login comes from, first found first:
//
//   1. the password_command setting: a program run without a shell (its
//      words split here, quotes honoured), whose first line of output is
//      the password (`pass show dav`, `secret-tool lookup ...`);
//   2. ~/.netrc: `machine HOST login USER password PASS`, refused while
//      the file is open to the group or to others;
//   3. a prompt on the terminal (/dev/tty), with echo off, when there is one.
//
// Never the command line or the environment: other users see the one (ps,
// /proc/PID/cmdline) and every child process inherits the other.
//
// The password is held in a Password, whose bytes are cleared before their
// memory is given back. No message here ever holds it.
#ifndef QUORBEL_SYNC_CREDENTIALS_H
#define QUORBEL_SYNC_CREDENTIALS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Bytes that are cleared before their memory goes back.
class Password {
 public:
  Password() = default;
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;
  ~Password() { clear(); }

  void assign(const char* data, size_t length);
  void append(char c);
  void clear();
  const char* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  bool operator==(std::string_view other) const { return std::string_view(data(), size()) == other; }

 private:
  std::vector<char> bytes_;
};

enum class PasswordSource { kNone, kCommand, kNetrc, kPrompt };

struct PasswordRequest {
  std::string host;                  // the server's host, as its URL names it
  std::string user;                  // the login's user name
  std::string command;               // the password_command setting; "" when unset
  std::string netrc;                 // "" for $HOME/.netrc
  std::string terminal = "/dev/tty";
  int command_seconds = 60;          // time for the command, which may be asking for a passphrase itself
};

// The password, from the first source that has one; false, with why, when
// one fails or none has it. First keeps the process out of core files
// (RLIMIT_CORE 0): a password in memory must not land on a disk.
bool obtain_password(const PasswordRequest& request, Password& password, PasswordSource& source,
                     std::string& why);

// The words of a command: split at blanks; '...' keeps everything up to the
// next ' as it is; "..." does too, but for \" and \\; outside quotes a
// backslash keeps the next character as it is. False, with why, for an
// unclosed quote or no words at all.
bool split_command(std::string_view command, std::vector<std::string>& words, std::string& why);

// Runs the command (split_command, then execvp: no shell) with the
// terminal's stdin and stderr, and takes the first line of its stdout, at
// most 4 KiB, within `seconds`. False, with why, when it cannot be run,
// fails, gives nothing or takes too long (it is then killed).
bool run_password_command(const std::string& command, int seconds, Password& password, std::string& why);

enum class NetrcFind { kFound, kNotFound, kBroken };

// The password for `user` at `host` in the text of a netrc file: the first
// `machine` entry of that host (letter case aside) whose login is `user` or
// absent, else the `default` entry. Tokens are split at blanks and line
// ends; a token in double quotes may hold blanks (\" and \\ inside);
// `macdef` bodies are skipped to their blank line. kBroken, with why (and
// the line), for a keyword without its value.
NetrcFind netrc_password(std::string_view text, std::string_view host, std::string_view user, Password& password,
                         std::string& why);

// netrc_password on the file at `path`: kNotFound when there is none;
// kBroken, with why, when it cannot be read, is not the user's own regular
// file, or the group or others may read or write it.
NetrcFind read_netrc(const std::string& path, std::string_view host, std::string_view user, Password& password,
                     std::string& why);

// Asks on `terminal` with echo off, and reads one line (at most 1 KiB).
// The terminal is put back as it was, also when a signal ends the process
// meanwhile. False, with why, when there is no terminal.
bool prompt_password(const std::string& terminal, const std::string& prompt, Password& password, std::string& why);

// The host of a URL (https://user@host:port/path -> host), in lower case,
// an IPv6 address without its brackets; "" when it has none.
std::string url_host(std::string_view url);

#endif  // QUORBEL_SYNC_CREDENTIALS_H
