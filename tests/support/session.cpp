/*
 * Runs the program in a forked child against the fake platform and gathers what it left, and
 * builds the record and file bytes that tests compare with. The hooks installed here copy the
 * console and the state through program_left, which points at a local object for in-process tests
 * and at shared memory in a session's child. run_session prepares a folder, forks, waits, and only
 * then reads the shared memory, the captured output and the folder. The builders stack up: fields
 * become record bytes, and a header plus records becomes a whole file.
 */
#include "tests/support/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "core/program.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "store/data_file.h"

// The explicit length 2 is needed because each string begins with a zero byte; taken as a plain C
// string it would be empty.
const std::string kUp("\0\x48", 2), kDown("\0\x50", 2), kLeft("\0\x4B", 2), kRight("\0\x4D", 2),
    kF2("\0\x3C", 2), kF4("\0\x3E", 2);
const std::string kTitleKey = " ";

Screen console_screen() {
  Screen s;
  std::memcpy(s.cells, console.cells, sizeof s.cells);
  s.cursor_row = console.cursor_row;
  s.cursor_column = console.cursor_column;
  s.cursor_visible = console.cursor_visible;
  return s;
}

namespace {

ProgramLeft in_process_left;

// The first call wins, so the screen and state stay those of the moment the keys ran out, even
// though keep_exit calls this again later.
void keep_script_end() {
  if (program_left->script_ended) return;
  program_left->at_script_end = console_screen();
  program_left->state = state;
  program_left->categories = category_table;
  program_left->script_ended = true;
}

// A program that ends with keys still unread has no script end recorded yet, so the call to
// keep_script_end fills that part from the same moment.
void keep_exit() {
  program_left->at_exit = console_screen();
  keep_script_end();
}

// The constructor of this static object installs both hooks during static initialisation, so no
// test has to do it, and a forked child inherits them.
struct Hooks {
  Hooks() {
    fake_on_script_end = keep_script_end;
    fake_on_exit = keep_exit;
  }
} hooks;

}  // namespace

// run_session changes this pointer only in its child, whose memory is separate, so in the test
// process it keeps pointing here.
ProgramLeft* program_left = &in_process_left;

void fresh_program(void (*setup)(FakePlatform*)) {
  *program_left = ProgramLeft{};
  // The reset comes before setup, or it would wipe out the settings that setup makes.
  fake_reset(fake);
  if (setup) setup(fake);
  reset_record_state();
  reset_console();
  choose_colours();
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_whole_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Works depth first, because rmdir removes only an empty folder. A path that cannot be opened as a
// folder goes straight to rmdir, and failures are not reported.
void remove_tree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = dir + "/" + name;
      struct stat s;
      // lstat does not follow links, so a link to a folder is itself unlinked and the folder it
      // points to keeps its contents.
      if (lstat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) {
        // A test may have taken away the folder's permissions; its owner needs them back to list
        // and empty it.
        chmod(path.c_str(), 0700);
        remove_tree(path);
      } else {
        unlink(path.c_str());
      }
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

std::string Screen::row(int r, int first, int last) const {
  std::string s;
  for (int c = first; c <= last; ++c) s += static_cast<char>(cells[r][c].ch);
  return s;
}

std::string Screen::attrs(int r, int first, int last) const {
  std::string s;
  for (int c = first; c <= last; ++c) {
    uint8_t a = cells[r][c].attr;
    // For example, 0x0F gives 'F' and 0x1F gives '?'.
    s += a < 16 ? "0123456789ABCDEF"[a] : a == 0x40 ? 'R' : a == 0x70 ? 'V' : '?';
  }
  return s;
}

std::string Screen::dump() const {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string line;
    for (int c = 0; c < kScreenColumns; ++c) {
      uint8_t ch = cells[r][c].ch;
      switch (ch) {
        // The four corners of a single-line frame in code page 437; the horizontal and vertical
        // strokes follow.
        case 0xDA: case 0xBF: case 0xC0: case 0xD9: line += '+'; break;
        case 0xC4: line += '-'; break;
        case 0xB3: line += '|'; break;
        case 0xB1: line += '#'; break;
        default: line += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ch == 0 ? ' ' : '.';
      }
    }
    // On a blank line find_last_not_of returns npos, and adding 1 wraps to 0, so the whole line is
    // erased. trimmed relies on the same.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

namespace {

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

std::string message_line(const Screen& s) { return trimmed(s.row(5, 40, 69)); }
std::string error_line(const Screen& s) { return trimmed(s.row(6, 40, 69)); }
std::string message_line() { return message_line(console_screen()); }
std::string error_line() { return error_line(console_screen()); }

// Text already at or over the width comes back whole, not cut.
std::string pad(const std::string& text, size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

bool Screen::contains(const std::string& text) const {
  // Rows are searched one by one, so text that runs on from one row to the next is not found.
  for (int r = 0; r < kScreenRows; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

// Failures before the fork and of the fork itself throw; later ones in the child show up as its
// exit status.
SessionResult run_session(const Session& session) {
  char dir_template[] = "/tmp/quorbel-session-XXXXXX";
  if (!mkdtemp(dir_template)) throw std::runtime_error("mkdtemp");
  const std::string root = dir_template;
  // The list folder sits one level below the root, so the captured output files beside it never
  // appear among the folder's files.
  const std::string dir = root + "/work";
  mkdir(dir.c_str(), 0777);
  for (const auto& [name, bytes] : session.files) write_whole_file(dir + "/" + name, bytes);
  if (session.prepare) session.prepare(dir);
  const std::string out_path = root + "/stdout";
  const std::string err_path = root + "/stderr";
  // An ordinary user must reach the folder too.
  chmod(root.c_str(), 0755);

  // The fakes' settings and what the program left, in memory the program's
  // process shares.
  struct Shared {
    FakePlatform platform;
    ProgramLeft left;
  };
  // MAP_SHARED lets the parent see what the child writes after the fork; ordinary memory would be
  // copied and the results lost with the child.
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("mmap");
  Shared* shared = new (memory) Shared{};
  FakePlatform* f = &shared->platform;
  fake_reset(f);
  if (session.setup) session.setup(f);
  // Set after setup has run, as are the keys, so these values hold whatever setup did.
  f->in_session = true;
  // The length must be checked before the copy into the fixed key array.
  if (session.keys.size() > kFakeKeysMax) throw std::runtime_error("key script too long");
  std::memcpy(f->keys, session.keys.data(), session.keys.size());
  f->key_count = session.keys.size();

  if (session.read_only_directory) {
    // The lock is there already, from an earlier run: the list can be
    // changed, and only the save meets the folder's protection.
    write_whole_file(dir + "/QUORBEL.LCK", "");
    // An explicit chmod is not subject to the umask, so the unprivileged user can open the lock
    // for writing too.
    chmod((dir + "/QUORBEL.LCK").c_str(), 0666);
    // Comes after the lock is written, since an ordinary user could no longer create it
    // afterwards.
    chmod(dir.c_str(), 0555);
    for (const auto& entry : session.files) chmod((dir + "/" + entry.first).c_str(), 0444);
  }

  // Output still buffered at the fork would be in both processes and could be written twice, once
  // into the captured file.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    fake = f;
    program_left = &shared->left;
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, STDOUT_FILENO);
    close(out);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(err, STDERR_FILENO);
    close(err);
    if (session.file_size_limit) {
      // With the signal ignored, a write past the limit fails with an error the program can
      // handle, instead of killing the process.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{session.file_size_limit, session.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Status 98 means the folder could not be entered or set, and 97 below that the change of user
    // failed.
    if (chdir(dir.c_str()) != 0 || !set_list_folder(dir.c_str())) _exit(98);
    // Root writes anywhere; a read-only folder needs an ordinary user.
    bool other_user = session.read_only_directory || session.other_user;
    // The groups go first and the user last, because after setuid the process no longer has the
    // right to change its groups.
    if (other_user && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(97);
    run_program();
  }
  int status = 0;
  // Once the child has ended, nothing else writes to the shared memory or the folder, so both can
  // be read.
  waitpid(pid, &status, 0);
  // Makes the folder writable again for inspect and for the removal at the end.
  if (session.read_only_directory) chmod(dir.c_str(), 0777);
  if (session.inspect) session.inspect(dir);

  SessionResult r;
  r.raw_status = status;
  r.at_script_end = shared->left.at_script_end;
  r.at_exit = shared->left.at_exit;
  r.state = shared->left.state;
  r.categories = shared->left.categories;
  // Needs both the fake's own flag and a normal process end, so a child killed by a signal never
  // counts as exited.
  r.exited = f->exited && WIFEXITED(status);
  // A child killed by a signal gives -1; raw_status still tells which signal.
  r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.bells = f->bells;
  r.terminal_restored = f->terminal_restored;
  r.farewell = f->farewell;
  r.print_jobs = f->print_jobs;
  r.job_title = f->job_title;
  // The explicit length keeps zero bytes in the printer's data.
  r.printed.assign(f->printed, f->printed_length);
  r.free_space_queries = f->free_space_queries;
  r.standard_output = read_whole_file(out_path);
  r.standard_error = read_whole_file(err_path);
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      struct stat s;
      if (name == "." || name == ".." || lstat((dir + "/" + name).c_str(), &s) != 0) continue;
      if (name == "QUORBEL.LCK")
        r.lock_left = true;
      else if (S_ISREG(s.st_mode))  // a FIFO would hold the reader, a link is not the list's own
        (is_companion_name(name) ? r.companions : r.files)[name] = read_whole_file(dir + "/" + name);
    }
    closedir(d);
  }
  // Everything needed has been copied into the result by now; shared and f are invalid from here
  // on.
  munmap(memory, sizeof(Shared));
  remove_tree(dir);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  rmdir(root.c_str());
  return r;
}

namespace {

// Replaces as many bytes as it inserts, so the block keeps its size and later offsets stay right.
// A value "1234567" in width 5 leaves "12345"; a shorter one leaves the zeros behind it.
void put(std::string& bytes, size_t offset, size_t width, const std::string& value) {
  bytes.replace(offset, std::min(width, value.size()), value.substr(0, width));
}

}  // namespace

// The fields lie end to end, each offset being the one before plus its width: 122 + 5 = 127 for
// the phone. The categories byte follows the notes at 150 + 40 = 190, and what no field fills
// stays zero.
std::string record_bytes(const Fields& f) {
  std::string b(kRecordSize, '\0');
  put(b, 0, 20, f.last);
  put(b, 20, 20, f.first);
  put(b, 40, 20, f.middle);
  put(b, 60, 40, f.address);
  put(b, 100, 20, f.city);
  put(b, 120, 2, f.state);
  put(b, 122, 5, f.zip);
  put(b, 127, 13, f.phone);
  put(b, 140, 10, f.birthday);
  put(b, 150, 40, f.notes);
  b[190] = static_cast<char>(f.categories);
  return b;
}

std::string slot_bytes(uint16_t k) { return std::string(reinterpret_cast<const char*>(slot(k)), kRecordSize); }

std::string header_bytes(const HeaderFields& h) {
  std::string b(kRecordSize, '\0');
  // Low byte first: a count of 300 (0x012C) is stored as 2C 01. The year is stored the same way.
  b[0] = static_cast<char>(h.count & 0xFF);
  b[1] = static_cast<char>(h.count >> 8);
  b[2] = static_cast<char>(h.day);
  b[3] = static_cast<char>(h.month);
  b[4] = static_cast<char>(h.year & 0xFF);
  b[5] = static_cast<char>(h.year >> 8);
  b[6] = static_cast<char>(h.minute);
  b[7] = static_cast<char>(h.hour);
  b[8] = static_cast<char>(0xC0);
  b[9] = 0;
  // Names start at 10, 20 and so on up to 80 for the eighth; further ones are ignored.
  for (size_t k = 0; k < h.names.size() && k < 8; ++k) put(b, 10 + 10 * k, 10, h.names[k]);
  return b;
}

std::string data_file(const std::vector<Fields>& records, HeaderFields header) {
  // Replaces any count the caller put in the header.
  header.count = static_cast<uint16_t>(records.size());
  std::string bytes = header_bytes(header);
  for (const Fields& f : records) bytes += record_bytes(f);
  return bytes;
}

std::string saved_blocks(const std::vector<std::string>& records, std::vector<std::string> names) {
  HeaderFields h;
  h.count = static_cast<uint16_t>(records.size());
  h.day = 26;
  h.month = 10;
  h.year = 1990;
  h.hour = 13;
  h.minute = 10;
  h.names = std::move(names);
  std::string bytes = header_bytes(h);
  for (const std::string& r : records) bytes += r;
  return bytes;
}

std::string saved_list(const std::vector<Fields>& records, std::vector<std::string> names) {
  std::vector<std::string> blocks;
  for (const Fields& f : records) blocks.push_back(record_bytes(f));
  return saved_blocks(blocks, std::move(names));
}

bool is_companion_name(const std::string& name) {
  for (const char* ext : {".IDX", ".IBK", ".CRD", ".CBK"}) {
    if (name == std::string("QUORBEL") + ext) return true;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // QUORBEL.IDX.damaged-1 passes, QUORBEL.IDX2 does not.
    if (name.rfind(std::string("QUORBEL") + ext + ".damaged-", 0) == 0) return true;
  }
  return false;
}
