// The entry of the module of the command-line jobs, quorbel-jobs.so.
#ifndef QUORBEL_CORE_JOBS_MODULE_H
#define QUORBEL_CORE_JOBS_MODULE_H

#define QUORBEL_JOBS_MODULE "quorbel-jobs.so"
#define QUORBEL_RUN_JOBS_SYMBOL "quorbel_run_jobs"

extern "C" {
// Runs the command line as run_command_line does; gives the exit status.
typedef int (*QuorbelRunJobs)(int argc, char** argv);
int quorbel_run_jobs(int argc, char** argv);
}

#endif  // QUORBEL_CORE_JOBS_MODULE_H
