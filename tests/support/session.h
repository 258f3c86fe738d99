// The session harness: runs the whole program, start-up to exit, against
// the fake platform, from a script of key bytes, in a fresh temporary
// directory. When the script is used up the terminal reports itself closed.
// Afterwards a test reads the screen, the bells, the exit status, the
// printer's bytes and the files left behind.
//
// Also the fixture builders: records and data files from field values.
#ifndef QUORBEL_TESTS_SUPPORT_SESSION_H
#define QUORBEL_TESTS_SUPPORT_SESSION_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/record.h"
#include "tests/fakes/fake.h"

// Keys without a character code, as read_key gives them: 0 then the scan code.
extern const std::string kUp, kDown, kLeft, kRight, kF2, kF4;
constexpr char kEnter = '\r';
constexpr char kEsc = '\x1b';
constexpr char kBackspace = '\b';
// Every session first meets the title screen, which waits for one key.
extern const std::string kTitleKey;

struct Session {
  std::string keys;
  std::map<std::string, std::string> files;  // written into the directory first
  // Runs fake_reset's defaults through this before the program starts.
  void (*setup)(FakePlatform*) = nullptr;
  uint64_t file_size_limit = 0;    // RLIMIT_FSIZE of the program's process; 0: none
  // The program runs as an unprivileged user in a folder it cannot write,
  // where a lock file it may use is there already.
  bool read_only_directory = false;
  bool other_user = false;  // the program runs as an unprivileged user (uid and gid 65534)
  // Runs on the folder after the files are written and before the program
  // starts (links, FIFOs, modes), and on it again once the program has ended.
  void (*prepare)(const std::string& dir) = nullptr;
  void (*inspect)(const std::string& dir) = nullptr;
};

struct Screen {
  Cell cells[kScreenRows][kScreenColumns];
  int cursor_row;
  int cursor_column;
  bool cursor_visible;

  // The raw code page 437 bytes of a row, or of part of it.
  std::string row(int r, int first = 0, int last = kScreenColumns - 1) const;
  // One character per cell: the attribute's value in hex when below 16;
  // 'R' black on red, 'V' reverse (0x70), '?' any other.
  std::string attrs(int r, int first = 0, int last = kScreenColumns - 1) const;
  // The screen as 25 readable lines: frames as + - |, the field fill as #,
  // other bytes outside ASCII as '.', trailing blanks cut.
  std::string dump() const;
  bool contains(const std::string& text) const;
};

// The in-process console model as a Screen.
Screen console_screen();

// What the program left, kept through the fakes' hooks: the screen and the
// state when the key script was used up (or at the end, if that came
// first), and the screen at the end. In-process tests read the one
// fresh_program clears; a session's process fills one it shares.
struct ProgramLeft {
  Screen at_script_end;
  bool script_ended;
  ProgramState state;
  CategoryTable categories;
  Screen at_exit;
};
extern ProgramLeft* program_left;

// Puts the in-process program back as a fresh start finds it: the fakes at
// their defaults (then changed by `setup`, as a Session's are), no list and
// no store, a blank console with the colours chosen.
void fresh_program(void (*setup)(FakePlatform*) = nullptr);

struct SessionResult {
  Screen at_script_end;  // when the script was used up (or at the end, if that came first)
  Screen at_exit;
  ProgramState state;    // when the script was used up
  CategoryTable categories;
  bool exited;           // ended through the program's own end
  int exit_status;
  int bells;
  bool terminal_restored;
  std::string farewell;  // what was left on the terminal when it was restored
  std::string standard_output;
  std::string standard_error;
  int print_jobs;
  std::string job_title;
  std::string printed;
  int free_space_queries;
  std::map<std::string, std::string> files;  // the folder's regular files afterwards, but the lock and the companions
  std::map<std::string, std::string> companions;  // QUORBEL.IDX and the like
  bool lock_left = false;                    // QUORBEL.LCK is there (it is never deleted)
  int raw_status;  // waitpid status of the program's process
};

SessionResult run_session(const Session& session);

// The text on the MessageLine and on the ErrorLine, trailing blanks cut:
// of a screen, or of the in-process console as it is now.
std::string message_line(const Screen& s);
std::string error_line(const Screen& s);
std::string message_line();
std::string error_line();

// `text` followed by blanks to `width` characters, as a row shows it.
std::string pad(const std::string& text, size_t width);

// A record's field values; each is cut to its field's width.
struct Fields {
  std::string last{}, first{}, middle{}, address{}, city{}, state{}, zip{}, phone{}, birthday{}, notes{};
  uint8_t categories = 0;
};
std::string record_bytes(const Fields& f);
// The 192 bytes of slot k of the in-process store.
std::string slot_bytes(uint16_t k);

struct HeaderFields {
  uint16_t count = 0;
  uint8_t day = 0, month = 0;
  uint16_t year = 0;
  uint8_t minute = 0, hour = 0;
  std::vector<std::string> names{};  // up to eight, each cut to 10
};
std::string header_bytes(const HeaderFields& h);
// A header whose count is the number of records, then the records.
std::string data_file(const std::vector<Fields>& records, HeaderFields header = {});
// What a save on the fake clock (26 October 1990, 13:10) writes: of
// records from field values, or of records as their 192 bytes.
std::string saved_list(const std::vector<Fields>& records, std::vector<std::string> names = {});
std::string saved_blocks(const std::vector<std::string>& records, std::vector<std::string> names = {});

// A whole file's bytes ("" when it cannot be read); a file written whole.
std::string read_whole_file(const std::string& path);
// QUORBEL.IDX, QUORBEL.CRD, their backups, and a companion set aside.
bool is_companion_name(const std::string& name);
void write_whole_file(const std::string& path, const std::string& bytes);
// A folder and everything in it, whatever its modes.
void remove_tree(const std::string& dir);

#endif  // QUORBEL_TESTS_SUPPORT_SESSION_H
