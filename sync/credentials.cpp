/*
 * Finds a login's password by asking its sources in a fixed order, with obtain_password in charge:
 * a command that is set decides alone, otherwise a netrc entry is looked for, and last comes a
 * question on the terminal. A source clears the caller's Password before it starts and leaves it
 * empty when it fails. The reason for a failure travels in `why`, built from names, limits,
 * statuses and line numbers. The prompt shares the terminal's saved settings with a signal handler
 * through globals, so only one prompt may run at a time in a process.
 */
#include "sync/credentials.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes one line of output may hold: the 4096th is still kept, a 4097th that is no line end gives
// the command up.
constexpr size_t kMaxCommandOutput = 4096;
constexpr size_t kMaxPromptLine = 1024;
// 65536 bytes; a file of exactly this size is still read.
constexpr off_t kMaxNetrcBytes = 64 << 10;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The process's file descriptors that must not leak into the command, and
// the pipes' ends it must not keep, are close-on-exec; what is left is what
// a program started from the terminal would have.
bool make_pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

// Waits for the child until `deadline`; kills it (TERM, then KILL) when it
// does not end by then. True with its status when it ended on its own.
bool reap(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    // waitpid gives 0 while the child still runs. It is asked before the clock is looked at, so a
    // child that has already ended is reported even when the deadline is past.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    // There is no child to wait for, so nothing may be killed under this number.
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) break;
    poll(nullptr, 0, 20);
  }
  kill(pid, SIGTERM);
  auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < grace) {
    // An end within the two seconds after TERM still gives false: the child did not end on its
    // own.
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    poll(nullptr, 0, 20);
  }
  kill(pid, SIGKILL);
  // KILL cannot be caught, so this wait needs no limit; without it the child would stay behind as
  // a zombie.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

// The terminal as it was before the prompt, for the signal handler to put
// back.
int g_prompt_fd = -1;
struct termios g_prompt_saved;
// Nonzero only while g_prompt_fd and g_prompt_saved describe a terminal that has to be put back.
volatile sig_atomic_t g_prompt_armed = 0;

// Puts the terminal back, then lets the signal do its default work. A signal is blocked while its
// own handler runs, so the raise takes effect as the handler returns, with the default action
// already in place. The parent then sees the process ended or stopped by that very signal, not by
// an ordinary exit.
void restore_and_reraise(int signal_number) {
  if (g_prompt_armed) tcsetattr(g_prompt_fd, TCSANOW, &g_prompt_saved);
  g_prompt_armed = 0;
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

// By default each of these ends or stops the process, which would leave the terminal without echo.
constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// HOME goes before the user database; "" when neither names a folder, and obtain_password then
// skips the file.
std::string home_netrc() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == 0) {
    struct passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) return "";
    home = entry->pw_dir;
  }
  return std::string(home) + "/.netrc";
}

}  // namespace

// `data` must not point into this object's own bytes, as they are zeroed before the copy. Clearing
// first also means that a block too small for the new bytes is already wiped when the vector gives
// it back.
void Password::assign(const char* data, size_t length) {
  clear();
  bytes_.assign(data, data + length);
}

void Password::append(char c) {
  if (bytes_.size() == bytes_.capacity()) {
    // Growing by hand, so that no copy is left behind uncleared.
    std::vector<char> bigger;
    // A capacity of 0 or 10 becomes 64, one of 40 becomes 80, one of 64 becomes 128.
    bigger.reserve(bytes_.capacity() < 32 ? 64 : bytes_.capacity() * 2);
    bigger.assign(bytes_.begin(), bytes_.end());
    // Wipes the old block before the swap hands it to `bigger`, whose destructor frees it.
    clear();
    bytes_.swap(bigger);
  }
  bytes_.push_back(c);
}

// Wipes the whole capacity and not just the size, since bytes of a longer earlier value may lie
// past the end. A plain memset could be dropped by the compiler when the memory is not read again;
// explicit_bzero is not. The block itself is kept for the next use.
void Password::clear() {
  if (bytes_.capacity() > 0) explicit_bzero(bytes_.data(), bytes_.capacity());
  bytes_.clear();
}

bool split_command(std::string_view command, std::vector<std::string>& words, std::string& why) {
  words.clear();
  std::string word;
  // Kept apart from word.empty(), so that '' counts as a word, though an empty one. A word ends
  // only at a blank, so pieces that touch are joined: x"y z"w gives `xy zw`.
  bool in_word = false;
  size_t i = 0;
  while (i < command.size()) {
    char c = command[i];
    if (blank(c)) {
      if (in_word) words.push_back(word), word.clear(), in_word = false;
      ++i;
    } else if (c == '\'') {
      size_t end = command.find('\'', i + 1);
      if (end == std::string_view::npos) {
        why = "password_command has a ' that is not closed";
        return false;
      }
      word.append(command.substr(i + 1, end - i - 1));
      in_word = true;
      i = end + 1;
    } else if (c == '"') {
      ++i;
      bool closed = false;
      while (i < command.size()) {
        char d = command[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < command.size() && (command[i + 1] == '"' || command[i + 1] == '\\')) {
          word += command[i + 1];
          i += 2;
        } else {
          word += d;
          ++i;
        }
      }
      if (!closed) {
        why = "password_command has a \" that is not closed";
        return false;
      }
      in_word = true;
    } else if (c == '\\' && i + 1 < command.size()) {
      // A backslash that ends the command has nothing to keep and is taken by the branch below as
      // itself.
      word += command[i + 1];
      in_word = true;
      i += 2;
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words.push_back(word);
  if (words.empty()) {
    why = "password_command names no program";
    return false;
  }
  return true;
}

// Reads the program's stdout through one pipe, while a second one tells a failed exec from a
// program that ran. The line is kept only after the way the program ended has been judged too.
bool run_password_command(const std::string& command, int seconds, Password& password, std::string& why) {
  password.clear();
  std::vector<std::string> words;
  if (!split_command(command, words, why)) return false;
  std::vector<char*> argv;
  // The pointers lead into `words`, which must not change before the exec. split_command has made
  // sure of at least one word, so words[0] exists.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string& name = words[0];

  int out[2], failure[2];
  if (!make_pipe(out)) {
    why = std::string("cannot run password_command: ") + std::strerror(errno);
    return false;
  }
  if (!make_pipe(failure)) {
    why = std::string("cannot run password_command: ") + std::strerror(errno);
    close(out[0]), close(out[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    why = std::string("cannot run password_command: ") + std::strerror(errno);
    close(out[0]), close(out[1]), close(failure[0]), close(failure[1]);
    return false;
  }
  if (pid == 0) {
    // Only what is safe between fork and exec: the child of a process that
    // may have threads.
    if (dup2(out[1], STDOUT_FILENO) < 0) _exit(127);
    // The copy dup2 made has no close-on-exec flag, so stdout outlives the exec while the pipes'
    // own descriptors close.
    execvp(argv[0], argv.data());
    int error = errno;
    ssize_t ignored = write(failure[1], &error, sizeof error);
    (void)ignored;
    // _exit and not exit, which would run the parent's exit handlers and flush its stdio buffers a
    // second time.
    _exit(127);
  }
  // While the parent holds a write end itself, its reads would never see the end of that pipe.
  close(out[1]);
  close(failure[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);

  // An exec that works closes the failure pipe unwritten.
  int exec_error = 0;
  ssize_t got;
  while ((got = read(failure[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  close(failure[0]);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    close(out[0]);
    int status;
    reap(pid, deadline, status);
    why = "cannot run password_command's program " + name + ": " + std::strerror(exec_error);
    return false;
  }

  bool line_ended = false, too_long = false, timed_out = false;
  char byte;
  while (!line_ended) {
    // Worked out anew each round, so that a program sending a byte now and then cannot stretch the
    // limit. Less than a millisecond rounds down to 0 and counts as over.
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    // One byte at a time, so that nothing behind the first line end is brought into this process.
    ssize_t n = read(out[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    // Output that ends without a line end still counts as the line.
    if (n <= 0) break;
    if (byte == '\n') {
      line_ended = true;
    } else if (password.size() >= kMaxCommandOutput) {
      too_long = true;
      break;
    } else {
      password.append(byte);
    }
  }
  byte = 0;
  // Whatever more it writes goes nowhere (SIGPIPE ends a program that
  // insists).
  close(out[0]);
  int status = 0;
  // After a time-out the deadline is now, and a program still running gets TERM at once. Otherwise
  // it has the rest of its time to finish.
  bool ended = reap(pid, timed_out ? std::chrono::steady_clock::now() : deadline, status);
  if (timed_out || !ended) {
    password.clear();
    why = "password_command (" + name + ") gave no password within " + std::to_string(seconds) + " s and was stopped";
    return false;
  }
  // Asked before the signal: the pipe closed early may have ended the program by SIGPIPE, while
  // the length is the real reason.
  if (too_long) {
    password.clear();
    why = "password_command (" + name + ") wrote more than " + std::to_string(kMaxCommandOutput) +
          " bytes without a line end";
    return false;
  }
  // Cut off once its line was read, a program that writes on dies of the
  // closed pipe; the line it gave stands.
  bool cut_off = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE && line_ended;
  if (WIFSIGNALED(status) && !cut_off) {
    password.clear();
    why = "password_command (" + name + ") was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  // A line read before a failure is thrown away, since a failed program's output need not be the
  // password.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    password.clear();
    why = "password_command (" + name + ") failed with status " + std::to_string(WEXITSTATUS(status));
    return false;
  }
  if (!password.empty() && password.data()[password.size() - 1] == '\r') {
    // Goes through a second object, because assign zeroes this one's bytes before it copies.
    Password shorter;
    shorter.assign(password.data(), password.size() - 1);
    password.assign(shorter.data(), shorter.size());
  }
  // Reached as well by a program that wrote nothing at all.
  if (password.empty()) {
    why = "password_command (" + name + ") gave an empty line";
    return false;
  }
  return true;
}

// Walks the tokens once and gathers one entry at a time. An entry is judged only when the next one
// begins or the text ends, as its login may stand behind its password.
NetrcFind netrc_password(std::string_view text, std::string_view host, std::string_view user, Password& password,
                         std::string& why) {
  password.clear();
  size_t i = 0;
  int line = 1;
  // The next token, or false at the end of the text.
  auto token = [&](std::string& out, int& at_line) -> bool {
    out.clear();
    while (i < text.size() && (blank(text[i]) || text[i] == '\n' || text[i] == '\r' || text[i] == ',')) {
      if (text[i] == '\n') ++line;
      ++i;
    }
    if (i >= text.size()) return false;
    // Left alone when no token follows, so a message can still name the line of the last keyword.
    at_line = line;
    if (text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        if (text[i] == '\n') ++line;
        out += text[i++];
      }
      if (i < text.size()) ++i;
      return true;
    }
    while (i < text.size() && !blank(text[i]) && text[i] != '\n' && text[i] != '\r') out += text[i++];
    return true;
  };

  struct Entry {
    bool any = false;       // the default entry
    bool matches = false;   // a machine entry of this host
    std::string login;
    bool has_password = false;
  };
  std::string word, value;
  std::string found_default;
  bool have_default = false;
  Entry entry;
  Password entry_password;
  bool in_entry = false;
  // Ends the entry being read: true when it is the one.
  auto settle = [&]() -> bool {
    // An entry without a password decides nothing, and the search goes on.
    if (!in_entry || !entry.has_password) return false;
    bool user_fits = entry.login.empty() || entry.login == user;
    if (entry.matches && user_fits) {
      password.assign(entry_password.data(), entry_password.size());
      return true;
    }
    // A default is only set aside, and only the first that fits, because a machine entry further
    // down goes before it: a default with `fallback` followed by a fitting machine entry with `d`
    // gives `d`.
    if (entry.any && user_fits && !have_default) {
      have_default = true;
      found_default.assign(entry_password.data(), entry_password.size());
    }
    return false;
  };
  std::string host_key = lower(host);
  int at = 0;
  while (token(word, at)) {
    if (word == "machine" || word == "default") {
      if (settle()) {
        // A std::string does not wipe itself as a Password does.
        explicit_bzero(found_default.data(), found_default.size());
        return NetrcFind::kFound;
      }
      entry = Entry();
      entry_password.clear();
      in_entry = true;
      if (word == "default") {
        entry.any = true;
      } else {
        if (!token(value, at)) {
          why = "line " + std::to_string(at) + ": machine without a host name";
          return NetrcFind::kBroken;
        }
        entry.matches = lower(value) == host_key;
      }
    } else if (word == "login" || word == "password" || word == "account") {
      int keyword_line = at;
      if (!token(value, at)) {
        why = "line " + std::to_string(keyword_line) + ": " + word + " without its value";
        return NetrcFind::kBroken;
      }
      if (word == "login") entry.login = value;
      if (word == "password") {
        entry_password.assign(value.data(), value.size());
        entry.has_password = true;
      }
      explicit_bzero(value.data(), value.size());
    } else if (word == "macdef") {
      token(value, at);
      // A macro's body runs to the first empty line.
      size_t end = text.find("\n\n", i);
      // Counts the line ends passed over, so that later messages name the right line.
      for (size_t k = i; k < (end == std::string_view::npos ? text.size() : end); ++k)
        if (text[k] == '\n') ++line;
      i = end == std::string_view::npos ? text.size() : end;
    }
    // Anything else is a word this reader does not know, passed over.
  }
  // No keyword follows the last entry, so it is judged here.
  bool found = settle();
  if (!found && have_default) {
    password.assign(found_default.data(), found_default.size());
    found = true;
  }
  explicit_bzero(found_default.data(), found_default.size());
  return found ? NetrcFind::kFound : NetrcFind::kNotFound;
}

NetrcFind read_netrc(const std::string& path, std::string_view host, std::string_view user, Password& password,
                     std::string& why) {
  password.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Only a missing file lets obtain_password go on to the prompt; one that cannot be opened
    // stops it.
    if (errno == ENOENT) return NetrcFind::kNotFound;
    why = "cannot read " + path + ": " + std::strerror(errno);
    return NetrcFind::kBroken;
  }
  struct stat st;
  // Asks the open descriptor and not the path, so the checks hold for the very file that is read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = path + " is not a regular file";
    return NetrcFind::kBroken;
  }
  if (st.st_uid != geteuid()) {
    close(fd);
    why = path + " belongs to another user; it holds passwords, so only its owner's is used";
    return NetrcFind::kBroken;
  }
  // The execute bits do not count: mode 0700 passes, 0640 does not.
  if ((st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0) {
    close(fd);
    char mode[8];
    // The mask drops the file type: 0100644 is shown as 0644.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    why = path + " may be read or written by others (mode " + mode + "); it holds passwords, so it is not used "
          "until it is private: chmod 600 " + path;
    return NetrcFind::kBroken;
  }
  if (st.st_size > kMaxNetrcBytes) {
    close(fd);
    why = path + " is larger than " + std::to_string(kMaxNetrcBytes) + " bytes";
    return NetrcFind::kBroken;
  }
  Password text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read " + path + ": " + std::strerror(errno);
      close(fd);
      explicit_bzero(buffer, sizeof buffer);
      return NetrcFind::kBroken;
    }
    if (n == 0) break;
    // The file may have grown since its size was checked, so the bound is kept here too; what lies
    // past it is read and dropped.
    for (ssize_t k = 0; k < n && text.size() <= static_cast<size_t>(kMaxNetrcBytes); ++k) text.append(buffer[k]);
  }
  explicit_bzero(buffer, sizeof buffer);
  close(fd);
  NetrcFind result = netrc_password(std::string_view(text.data(), text.size()), host, user, password, why);
  if (result == NetrcFind::kBroken) why = path + ", " + why;
  return result;
}

bool prompt_password(const std::string& terminal, const std::string& prompt, Password& password, std::string& why) {
  password.clear();
  int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = "no terminal to ask for the password on";
    return false;
  }
  struct termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    why = "no terminal to ask for the password on";
    return false;
  }
  struct sigaction handler, previous[sizeof kPromptSignals / sizeof kPromptSignals[0]];
  std::memset(&handler, 0, sizeof handler);
  handler.sa_handler = restore_and_reraise;
  sigemptyset(&handler.sa_mask);
  g_prompt_fd = fd;
  g_prompt_saved = saved;
  // Set after the descriptor and the settings are stored, and before the handlers are in and echo
  // goes off, so a signal finds all it needs to put the terminal back.
  g_prompt_armed = 1;
  for (size_t k = 0; k < sizeof kPromptSignals / sizeof kPromptSignals[0]; ++k)
    sigaction(kPromptSignals[k], &handler, &previous[k]);

  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  // In line mode the terminal itself handles the erase keys and hands over whole lines.
  quiet.c_lflag |= ICANON;
  // What was typed ahead is dropped: it would have been echoed.
  tcsetattr(fd, TCSAFLUSH, &quiet);
  ssize_t ignored = write(fd, prompt.data(), prompt.size());

  bool ended = false, too_long = false;
  char byte;
  for (;;) {
    ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of input or an error; what was typed before it is kept.
    if (n <= 0) break;
    if (byte == '\n') {
      ended = true;
      break;
    }
    // Leaving the loop here would hand the rest of the line to whatever reads the terminal next.
    if (password.size() >= kMaxPromptLine) {
      too_long = true;
      continue;  // the rest of the line is read and dropped
    }
    password.append(byte);
  }
  byte = 0;
  // Settings first, then the flag, then the earlier handlers: while echo is off, the handler stays
  // in place.
  tcsetattr(fd, TCSANOW, &saved);
  g_prompt_armed = 0;
  for (size_t k = 0; k < sizeof kPromptSignals / sizeof kPromptSignals[0]; ++k)
    sigaction(kPromptSignals[k], &previous[k], nullptr);
  // Enter was not echoed, so the cursor still stands on the prompt's line.
  ignored = write(fd, "\n", 1);
  (void)ignored;
  close(fd);
  if (!password.empty() && password.data()[password.size() - 1] == '\r') {
    Password shorter;
    shorter.assign(password.data(), password.size() - 1);
    password.assign(shorter.data(), shorter.size());
  }
  if (too_long) {
    password.clear();
    why = "the password typed is longer than " + std::to_string(kMaxPromptLine) + " bytes";
    return false;
  }
  // Enter alone is an answer and gives true with an empty password; an end of input with nothing
  // typed is not.
  if (!ended && password.empty()) {
    why = "no password was typed";
    return false;
  }
  return true;
}

std::string url_host(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return "";
  std::string_view rest = url.substr(scheme + 3);
  // The path goes first, so that an @ in it is not taken for the end of the user part.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    // An IPv6 address has colons of its own, so the port's colon is looked for only when there are
    // no brackets.
    size_t close_bracket = rest.find(']');
    if (close_bracket == std::string_view::npos) return "";
    return lower(rest.substr(1, close_bracket - 1));
  }
  return lower(rest.substr(0, rest.find(':')));
}

bool obtain_password(const PasswordRequest& request, Password& password, PasswordSource& source, std::string& why) {
  source = PasswordSource::kNone;
  password.clear();
  // Soft and hard limit both, set before a password is in memory; a command run below inherits
  // them.
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);

  if (!request.command.empty()) {
    // A command that is set has the last word: when it fails, neither the netrc file nor the
    // prompt is tried.
    if (!run_password_command(request.command, request.command_seconds, password, why)) return false;
    source = PasswordSource::kCommand;
    return true;
  }
  std::string netrc = request.netrc.empty() ? home_netrc() : request.netrc;
  if (!netrc.empty()) {
    switch (read_netrc(netrc, request.host, request.user, password, why)) {
      case NetrcFind::kFound:
        source = PasswordSource::kNetrc;
        return true;
      case NetrcFind::kBroken:
        return false;
      case NetrcFind::kNotFound:
        break;
    }
  }
  std::string prompt = "Password for " + request.user + " at " + request.host + ": ";
  // Holds the prompt's reason apart, to be built into the longer message below.
  std::string no_terminal;
  if (prompt_password(request.terminal, prompt, password, no_terminal)) {
    source = PasswordSource::kPrompt;
    return true;
  }
  why = "no password for " + request.user + " at " + request.host + ": " + no_terminal +
        "; set password_command, or add `machine " + request.host + " login " + request.user +
        " password ...` to " + (netrc.empty() ? std::string("~/.netrc") : netrc) + " (mode 600)";
  return false;
}
