// What every command-line job shares: where it was started, which list it
// works on, and how it opens that list.
//
// A job never touches the terminal's screen. It reports on standard error
// and ends with a status: 0 done (some contacts may have been skipped and
// reported), 1 failed or nothing written, 2 usage.
#ifndef QUORBEL_JOBS_JOB_H
#define QUORBEL_JOBS_JOB_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/record.h"

struct CategoryTable;
struct KeptCard;
struct CardToKeep;

namespace CLI {
class App;
}

constexpr int kJobDone = 0;
constexpr int kJobFailed = 1;
constexpr int kJobUsage = 2;
// The line after a usage error's message.
constexpr const char* kUsageHint = "Run 'quorbel --help' for usage.";

struct JobContext {
  std::string start_folder;  // where quorbel was started: FILE and -o paths are taken from here
  std::string list_folder;   // -C DIR, else start_folder
  int status = kJobDone;     // what the job that ran sets
};

// A line on standard error, "quorbel: TEXT" or, with `command`,
// "quorbel: COMMAND: TEXT", every control character in TEXT made visible
// (it may hold what a file or a server sent).
void say(const std::string& text, const char* command = nullptr);

// A path the user gave, taken from the start folder when it is relative.
std::string job_path(const JobContext& context, const std::string& path);

// Obtains the store and loads the list of context.list_folder into it, and
// says on standard error which list it is (its full path) and whether it is
// new. With for_writing the list is locked for the rest of the process and
// a list that can only be read (locked elsewhere, unreadable, too long) is
// refused with its reason on standard error. False when the list cannot be
// used; the caller then ends with kJobFailed.
// Without `say_which` the list is not named (a mail program's query, whose
// standard error may reach the screen); what is wrong is said all the same.
bool open_job_list(const JobContext& context, bool for_writing, bool say_which = true);

// The card kept beside the record in `slot` of the list opened, or nullptr.
const KeptCard* job_kept_card(uint16_t slot);
// Keeps a copy of `card` and `base` beside the record whose UID is `uid`,
// in place of any card it had, for the next save.
void keep_job_card(std::string_view uid, const AddressRecord& base, std::string_view card);
// The kept cards of the records 1 to record_count, in the list's order.
std::vector<const KeptCard*> job_cards_in_order();

// Sorts the list and saves it, with the kept cards of its records, through the crash-safe path with its backup.
// False, with the reason on standard error, when it was not saved.
bool save_job_list();

// How many more records the list opened has room for.
size_t job_list_room();

// Appends `count` records (at most job_list_room()) to the list opened for
// writing, each with the identity and card of `cards` (an empty card: none
// kept), makes `table` its category table, then sorts and saves it
// (save_job_list). The cards are views of `bytes`; they and the records
// (each, with its card's categories, the card's base) are taken over by
// the list's kept cards. False,
// with the reason on standard error, when it was not saved; the file then
// holds the list as it was.
bool add_to_job_list(std::vector<AddressRecord>&& records, const CardToKeep* cards, const CategoryTable& table,
                     std::vector<std::string>&& bytes);

// The subcommands of each family of jobs, registered on the program's
// command line. Each subcommand's callback sets context.status.
void add_contacts_commands(CLI::App& app, JobContext& context);  // import, export
void add_page_commands(CLI::App& app, JobContext& context);      // labels, envelopes, directory, sheets
void add_sync_command(CLI::App& app, JobContext& context);       // sync
void add_find_commands(CLI::App& app, JobContext& context);      // show, query

#endif  // QUORBEL_JOBS_JOB_H
