/*
 * Builds the option parser, lets the command groups add their subcommands around one shared
 * JobContext, and turns the outcome of the parse into an exit status. The chosen job runs inside
 * app.parse and leaves its result in context.status, while requests for help or the version and
 * usage errors leave the parse as exceptions. With no subcommand the -C folder is handed back
 * together with kRunFullScreen.
 */
#include "core/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "core/modules.h"
#include "jobs/job.h"
#include "store/data_file.h"

namespace {

std::string current_folder() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

}  // namespace

int run_command_line(int argc, char** argv, std::string& list_folder, void (*before_a_job)()) {
  JobContext context;
  context.start_folder = current_folder();

  CLI::App app{"Quorbel: a mailing list and address book for the terminal.\n"
               "Without a command it starts the full-screen program on the list in this folder.",
               "quorbel"};
  app.set_version_flag("--version", "quorbel " QUORBEL_VERSION, "Show the version and exit");
  app.add_option("-C", context.list_folder, "Work on the list in DIR instead of the current folder")
      ->option_text("DIR")
      ->check(CLI::ExistingDirectory);
  app.require_subcommand(0, 1);
  add_contacts_commands(app, context);
  add_page_commands(app, context);
  add_sync_command(app, context);
  add_find_commands(app, context);
  app.footer("Run 'quorbel COMMAND --help' for the options of a command; 'man quorbel' tells them all.");
  app.parse_complete_callback([&app, before_a_job] {
    if (before_a_job != nullptr && !app.get_subcommands().empty()) before_a_job();
  });

  // The help and version exceptions derive from ParseError, so its handler must stay last; placed
  // first, it would answer --help with a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kJobDone;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return kJobDone;
  } catch (const CLI::CallForVersion&) {
    std::printf("quorbel %s\n", QUORBEL_VERSION);
    return kJobDone;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "quorbel: %s\n%s\n", e.what(), kUsageHint);
    return kJobUsage;
  }
  if (app.get_subcommands().empty()) {
    const std::string& folder = context.list_folder;
    // DIR passed the check during the parse, but set_list_folder can still refuse it; going on
    // would open the list of another folder.
    if (!folder.empty() && !set_list_folder(folder.c_str())) {
      std::fprintf(stderr, "quorbel: -C %s: no such folder\n%s\n", folder.c_str(), kUsageHint);
      return kJobUsage;
    }
    list_folder = folder;
    return kRunFullScreen;
  }
  return context.status;
}
