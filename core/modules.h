// The two modules that quorbel opens: the full-screen program,
// quorbel-screen.so, and the command line, quorbel-jobs.so. Each holds only
// what its part needs, so that neither start pays for the other.
#ifndef QUORBEL_CORE_MODULES_H
#define QUORBEL_CORE_MODULES_H

#include <cstddef>

#define QUORBEL_SCREEN_MODULE "quorbel-screen.so"
#define QUORBEL_SCREEN_ENTRY "quorbel_run_screen"
#define QUORBEL_JOBS_MODULE "quorbel-jobs.so"
#define QUORBEL_JOBS_ENTRY "quorbel_run_jobs"

// What the command line gives when it names no job: the full-screen
// program is to run, on the list in the folder it wrote (empty: here).
constexpr int kRunFullScreen = 256;

extern "C" {
// The full-screen program, on the list in `list_folder` (empty: the current
// folder). Returns only when that folder cannot be used, with the status.
typedef int (*QuorbelRunScreen)(const char* list_folder);
int quorbel_run_screen(const char* list_folder);

// The command line: runs the job argv names and gives its exit status, or
// kRunFullScreen with the list's folder in `list_folder`.
typedef int (*QuorbelRunJobs)(int argc, char** argv, char* list_folder, size_t size);
int quorbel_run_jobs(int argc, char** argv, char* list_folder, size_t size);
}

#endif  // QUORBEL_CORE_MODULES_H
