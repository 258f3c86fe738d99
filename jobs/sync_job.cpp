// quorbel sync: the list and one CardDAV address book brought to the same
// contacts. --setup finds (or makes) the book and records it beside the
// list; a plain sync runs the engine (sync/engine.h) and then, in this
// order, saves the list with its kept cards and writes the sync state, so
// that the state never runs ahead of the list; --status tells what the
// state says.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jobs/job.h"
#include "sheets/settings.h"
#include "store/data_file.h"
#include "store/identity.h"
#include "store/record.h"
#include "store/record_text.h"
#include "store/sort.h"
#include "sync/field_merge.h"
#include "sync/server.h"
#include "sync/sync_state.h"

namespace {

void say_sync(const std::string& text) { say(text, "sync"); }

// The options as the parser leaves them. An empty string means not given, and so does -1 in
// allow_deletions, which the NonNegativeNumber check keeps apart from an explicit 0.
struct SyncCommand {
  std::string setup, user, book, create, conflict = "stop";
  bool dry_run = false, status = false;
  long allow_deletions = -1;
};

// A session with the server, the password from where the settings say.
bool open_server(const std::string& url, const std::string& user, SyncServer& server) {
  PageSettings settings;
  std::string error;
  // Only Bad ends the job here; with any other result the login is made from the settings as
  // read_settings left them.
  if (read_settings(settings_path(), settings, error) == SettingsRead::Bad) {
    say_sync(error);
    return false;
  }
  ServerLogin login{url, user, settings.password_command, settings.ca_file};
  if (!server.open(login, error)) {
    say_sync(error);
    return false;
  }
  return true;
}

// Opens the list, then the server, then picks the book, and writes the account only once all three
// have succeeded, so a failed lookup leaves an earlier account as it was. No contacts are compared
// or moved here; that is left to run_sync_job.
int run_setup(const JobContext& context, const SyncCommand& o) {
  if (!open_job_list(context, true)) return kJobFailed;
  SyncServer server;
  if (!open_server(o.setup, o.user, server)) return kJobFailed;
  std::string chosen, why;
  if (!server.choose_book(o.book, o.create, chosen, why)) {
    say_sync(why);
    return kJobFailed;
  }
  std::string folder = sync_folder();
  SyncAccount account{o.setup, o.user, chosen};
  // A new state goes out with the account, so that entries paired with an earlier book are not
  // taken for pairs in this one.
  SyncState fresh;
  if (folder.empty() || !write_account(folder, account, why) || !write_state(folder, fresh, why)) {
    say_sync("the account could not be written: " + why);
    return kJobFailed;
  }
  say_sync("the list syncs with " + chosen + " at " + o.setup + (o.user.empty() ? "" : " as " + o.user));
  return kJobDone;
}

// The list's records, with their UIDs and kept cards (those the list
// opened read).
struct ListView {
  std::vector<LocalContact> local;
};

// Fills v with a copy of each record beside a pointer to its kept card, null when it has none. The
// copies keep the engine's input apart from the slots that run_sync_job overwrites later.
bool read_list(ListView& v) {
  if (!read_identity_texts()) {
    say_sync("the identity index could not be read again");
    return false;
  }
  for (uint16_t k = 1; k <= state.record_count; ++k) {
    LocalContact c;
    c.uid = record_uid(k);
    c.record = *record_slot(k);
    c.kept = job_kept_card(k);
    v.local.push_back(c);
  }
  return true;
}

// The slot whose record has this UID, or 0, which is free for "not found" because slots count from
// 1. A result holds only until the next removal or sort, which can move records, so look the UID
// up again after either.
uint16_t slot_of(const std::string& uid) {
  for (uint16_t k = 1; k <= state.record_count; ++k)
    if (record_uid(k) == uid) return k;
  return 0;
}

std::string counts(const SyncCounts& c) {
  return std::to_string(c.added) + " added, " + std::to_string(c.changed) + " changed, " + std::to_string(c.removed) +
         " removed";
}

// Opens the list (for a sync, for writing) and reads what sync keeps
// beside it. kJobDone when the list has an address book; else the status
// to end with, having said why (`no_book` when it has none yet).
int open_synced_list(const JobContext& context, bool for_writing, int no_book, std::string& folder,
                     SyncAccount& account, SyncState& st, ListView& v) {
  if (!open_job_list(context, for_writing)) return kJobFailed;
  folder = sync_folder();
  std::string why;
  // read_state is not tried when read_account fails, so `why` holds the reason of the first
  // failure.
  if (!read_account(folder, account, why) || !read_state(folder, st, why)) {
    say_sync(why);
    return kJobFailed;
  }
  // A read that succeeds but gives no URL means that setup has not been done, which is not a read
  // failure. The caller picks the status for it: kJobFailed for --status, kJobUsage for a sync.
  if (account.url.empty()) {
    say_sync("the list has no address book yet; run quorbel sync --setup URL first");
    return no_book;
  }
  return read_list(v) ? kJobDone : kJobFailed;
}

// Works from the saved state and the list, without opening the server, so changes made there do
// not show. Say the state pairs A, B and C, and the list holds B edited, C untouched and D: that
// gives 1 new (D), 1 changed (B) and 1 removed (A).
int run_status(const JobContext& context) {
  std::string folder;
  SyncAccount account;
  SyncState st;
  ListView v;
  if (int opened = open_synced_list(context, false, kJobFailed, folder, account, st, v); opened != kJobDone)
    return opened;
  std::unordered_map<std::string, bool> paired;
  for (const SyncEntry& e : st.entries) paired[e.uid] = true;
  size_t changed = 0, fresh = 0, removed = 0;
  for (const LocalContact& c : v.local) {
    // A paired record without a kept card has no base to compare with, so it counts as changed.
    if (!paired.count(c.uid)) ++fresh;
    else if (!c.kept || !same_record_content(*c.kept->base, c.record)) ++changed;
  }
  std::unordered_map<std::string, bool> present;
  for (const LocalContact& c : v.local) present[c.uid] = true;
  for (const SyncEntry& e : st.entries) removed += present.count(e.uid) ? 0 : 1;
  std::string when = "never";
  // Until a time above 0 is recorded the text stays "never"; a recorded time is shown in local
  // time.
  if (st.synced > 0) {
    char text[64];
    time_t t = static_cast<time_t>(st.synced);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    when = text;
  }
  say_sync("address book " + account.book + " at " + account.url + (account.user.empty() ? "" : " as " + account.user));
  say_sync("last synced: " + when + "; " + std::to_string(st.entries.size()) +
           (st.entries.size() == 1 ? " contact paired" : " contacts paired"));
  say_sync("pending in the list: " + std::to_string(fresh) + " new, " + std::to_string(changed) + " changed, " +
      std::to_string(removed) + " removed" +
      (st.pending.empty() ? "" : "; " + std::to_string(st.pending.size()) +
                                     (st.pending.size() == 1 ? " create" : " creates") + " of an unfinished sync") +
      (st.waiting.empty() ? "" : "; " + std::to_string(st.waiting.size()) +
                                     (st.waiting.size() == 1 ? " card waiting" : " cards waiting")));
  return kJobDone;
}

// The engine works on copies and the list is changed only from its result, so a stop or a dry run
// returns with the list's records untouched. Conflicts do not hold back the other changes: those
// are applied and saved, and the exit status then reports what is left.
int run_sync_job(const JobContext& context, const SyncCommand& o) {
  // The option's check admits only server, local and stop, so the last branch is stop, which is
  // also the default.
  ConflictPolicy policy = o.conflict == "server" ? ConflictPolicy::Server
                          : o.conflict == "local" ? ConflictPolicy::Local
                                                  : ConflictPolicy::Stop;
  std::string folder, why;
  SyncAccount account;
  SyncState st;
  ListView v;
  if (int opened = open_synced_list(context, true, kJobUsage, folder, account, st, v); opened != kJobDone)
    return opened;
  SyncServer server;
  if (!open_server(account.url, account.user, server)) return kJobFailed;

  SyncOptions options;
  options.policy = policy;
  options.dry_run = o.dry_run;
  options.allow_deletions = o.allow_deletions;
  // The highest usable slot is capacity - 1, as the loop below refuses k >= capacity. With a
  // capacity of 100 and 60 records the room is 39, slots 61 to 99. The comparison keeps the
  // unsigned subtraction from wrapping when the list is full.
  options.room = state.capacity > state.record_count ? state.capacity - 1u - state.record_count : 0;
  // The engine gets a copy; category_table itself is replaced only along with the records, so a
  // dry run or a stop leaves it alone.
  CategoryTable table = category_table;
  // Lets the engine write a state partway through, to the same folder as the final write_state.
  // run_status reports any pending creates it finds in the state.
  SyncJournal journal = [&](const SyncState& journaled, std::string& w) { return write_state(folder, journaled, w); };
  SyncKeep keep = [&](const char* sub, const std::string& name, const std::string& bytes, std::string& w) {
    return keep_file(folder, sub, name, bytes, w);
  };
  SyncResult r = server.sync(account.book, v.local, st, table, options, journal, keep);
  for (const std::string& line : r.lines) say_sync(line);
  // With conflicts_left set the job goes on even when ok is false. In the other failures nothing
  // has been applied to the list yet, so there is nothing in it to undo.
  if (!r.ok && !r.conflicts_left) {
    say_sync("stopped; the list is as it was");
    return kJobFailed;
  }
  std::string head = o.dry_run ? "would have: " : "";
  say_sync(head + "list: " + counts(r.list) + "; server: " + counts(r.server));
  // This return must stay ahead of the loop: from there on the records, the category table and the
  // saved files change.
  if (o.dry_run) return r.conflicts_left ? kJobFailed : kJobDone;

  // The list takes the changes, each record keeping its UID.
  for (const LocalChange& c : r.changes) {
    // An addition takes the slot after the last record, 61 when there are 60, and leaves the
    // ordering to the sort after the loop.
    if (c.kind == LocalChange::Add) {
      uint16_t k = static_cast<uint16_t>(state.record_count + 1);
      if (k >= state.capacity) continue;  // the engine counted the room
      *record_slot(k) = c.record;
      state.record_count = k;
      set_identity(k, c.uid);
    } else if (uint16_t k = slot_of(c.uid)) {
      // A change whose UID is in no record got slot 0 and was passed over. Here a kind other than
      // Update is a removal.
      if (c.kind == LocalChange::Update) {
        *record_slot(k) = c.record;
      } else {
        // sort_records gets the slot while record_count still covers the leaving record; the count
        // drops only afterwards.
        sort_records(k);
        --state.record_count;
      }
    }
  }
  category_table = table;
  state.modified = 1;
  sort_records();
  // Cards are filed by UID, so the sort just done does not upset them. They must be in place
  // before job_cards_in_order gathers them for the save.
  for (const SyncResult::Kept& k : r.kept) keep_job_card(k.uid, k.base, k.card);
  SaveResult saved = save_list_and_cards(job_cards_in_order());
  // Returning here skips the write_state below, so the final state is not recorded for a list that
  // was not saved. An error of 0 adds no system text to the message.
  if (saved != SaveResult::Saved) {
    int error = last_save_error();
    say_sync(std::string("the list was not saved: ") + save_result_text(saved) + (error ? ": " : "") +
        (error ? std::strerror(error) : ""));
    return kJobFailed;
  }
  // Only now does the token move on.
  r.state.synced = static_cast<int64_t>(std::time(nullptr));
  if (!write_state(folder, r.state, why)) {
    say_sync("the list was saved, the sync state not (the next sync will pair the contacts again): " + why);
    return kJobFailed;
  }
  // By now the list and the state are both saved; the failure status says that conflicts remain,
  // not that the sync was undone.
  if (r.conflicts_left) {
    say_sync("conflicts left as they are: settle them with --conflict server or --conflict local, or edit one side");
    return kJobFailed;
  }
  return kJobDone;
}

}  // namespace

void add_sync_command(CLI::App& app, JobContext& context) {
  // The parser writes into these fields after this function has returned, so the callback's copy
  // of the pointer keeps them alive. The context is captured by reference and must itself outlive
  // the parse.
  auto o = std::make_shared<SyncCommand>();
  CLI::App* sync = app.add_subcommand("sync", "Bring the list and a CardDAV address book to the same contacts");
  CLI::Option* setup =
      sync->add_option("--setup", o->setup, "Find the address book at URL and sync this list with it")->option_text("URL");
  sync->add_option("--user", o->user, "The login at the server (with --setup)")->option_text("NAME")->needs(setup);
  CLI::Option* book =
      sync->add_option("--book", o->book, "The address book to use, by name (with --setup)")->option_text("NAME")->needs(setup);
  sync->add_option("--create", o->create, "Make a new address book NAME on the server (with --setup)")
      ->option_text("NAME")
      ->needs(setup)
      ->excludes(book);
  CLI::Option* dry = sync->add_flag("--dry-run", o->dry_run, "Say what would be done, change nothing");
  CLI::Option* conflict = sync->add_option("--conflict", o->conflict,
                                           "A field changed on both sides: stop (leave it, exit 1), or take the "
                                           "server's or the list's value")
                              ->check(CLI::IsMember({"server", "local", "stop"}))
                              ->option_text("server|local|stop");
  CLI::Option* allow = sync->add_option("--allow-deletions", o->allow_deletions,
                                        "Let this sync remove up to N contacts on either side past the guard")
                           ->check(CLI::NonNegativeNumber)
                           ->option_text("N");
  CLI::Option* status = sync->add_flag("--status", o->status, "Say when the list was last synced and what is pending");
  // An exclusion works in both directions. As --user, --book and --create need --setup, --status
  // cannot be joined with any other option added here, while --dry-run, --conflict and
  // --allow-deletions can be combined.
  setup->excludes(dry)->excludes(conflict)->excludes(allow)->excludes(status);
  status->excludes(dry)->excludes(conflict)->excludes(allow);
  // Runs once the subcommand has been parsed; with neither --setup nor --status it is a plain
  // sync. The callback returns nothing, so the job's result is left in context.status.
  sync->callback([&context, o] {
    context.status = !o->setup.empty() ? run_setup(context, *o)
                     : o->status       ? run_status(context)
                                       : run_sync_job(context, *o);
  });
}
