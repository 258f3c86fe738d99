// The fakes that tests link in place of the real platform: a scripted
// terminal, a system with chosen memory, clock and disk space, and a printer
// that keeps what it is sent.
//
// All settings and results live in one FakePlatform. Unit tests use the
// in-process instance; the session harness puts one in memory shared with
// the forked child that runs the whole program.
#ifndef QUORBEL_TESTS_FAKES_FAKE_H
#define QUORBEL_TESTS_FAKES_FAKE_H

#include <cstddef>
#include <cstdint>

#include "platform/system.h"
#include "platform/terminal.h"

constexpr size_t kFakeKeysMax = 1 << 16;
// The most one request can ask, 65,535 paragraphs of 16 bytes: what the fake
// system gives unless a test says less.
constexpr uint16_t kFakeLargestBlock = 0xFFFF;
constexpr size_t kFakeParagraph = 16;
constexpr size_t kFakePrintMax = 4 << 20;

struct FakePlatform {
  // Terminal.
  uint8_t keys[kFakeKeysMax];  // the script of key bytes
  size_t key_count;
  size_t next_key;
  bool colour;
  int bells;
  bool terminal_open;
  bool terminal_restored;
  char farewell[64];
  uint8_t farewell_attribute;

  // System.
  int os_major;
  bool keep_memory_ok;
  uint16_t largest_block;    // paragraphs the system can give
  bool allocation_fails;     // every request is refused, the largest block offered or not
  SystemTime clock;
  uint64_t free_bytes;
  bool free_bytes_known;
  int free_space_queries;
  bool no_hard_links;           // the file system cannot give a file a second name
  char stop_at_checkpoint[32];  // the session's process ends there, status 99
  bool in_session;              // system_exit ends the process instead of throwing

  // Printer.
  bool printer_ready;
  bool printer_accepts;
  int print_jobs;
  char job_title[64];
  char job_format[64];       // the MIME type of the last job
  char job_media[64];        // the media of the last document, "" when none
  char job_destination[64];  // the destination named, "" for the default
  size_t printed_length;
  char printed[kFakePrintMax];  // every job's bytes, one after another

  // How the program ended.
  int exit_status;
  bool exited;
};

extern FakePlatform* fake;

// Puts every setting back to its default: colour, DOS 5, any block
// granted, 26 October 1990 13:10, a terabyte free, a ready printer.
void fake_reset(FakePlatform* f);
void fake_set_keys(const char* keys, size_t length);

// What the program left (its screen, its state) lies above the platform,
// so the test support keeps it: the terminal calls the first hook each time
// it finds the key script used up, the system the second when the program
// ends, before it ends. Either may be null.
extern void (*fake_on_script_end)();
extern void (*fake_on_exit)();

// Thrown by system_exit outside a session, so a unit test sees the end.
struct FakeProgramEnded {
  int status;
};

#endif  // QUORBEL_TESTS_FAKES_FAKE_H
