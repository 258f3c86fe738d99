// The command line of quorbel import and quorbel export: their options,
// each job in a file of its own (import_job.h, export_job.h).
#include <CLI/CLI.hpp>
#include <memory>

#include "jobs/export_job.h"
#include "jobs/import_job.h"
#include "jobs/job.h"

// Each subcommand parses into an options object of its own, and its callback then runs the job and
// leaves the result in context.status. The callbacks hold `context` by reference, so it must
// outlive the parsing of `app`.
void add_contacts_commands(CLI::App& app, JobContext& context) {
  // CLI11 binds the options to these fields by reference and fills them after this function has
  // returned; the callback's copy of the pointer keeps them alive until then.
  auto import_options = std::make_shared<ImportOptions>();
  CLI::App* import = app.add_subcommand("import", "Add the contacts of vCard, CSV or abook files to the list");
  import->add_option("--format", import_options->format, "What the files are; auto decides from their content")
      ->check(CLI::IsMember({"auto", "vcard", "csv", "abook"}))
      ->option_text("auto|vcard|csv|abook");
  import->add_flag("--dry-run", import_options->dry_run, "Read and report, write nothing");
  import
      ->add_option("--category", import_options->categories,
                   "File every imported record under this category as well (a digit 1-8 is its number); "
                   "may be given more than once")
      ->allow_extra_args(false)
      ->option_text("NAME|N");
  import->add_option("--report", import_options->report, "Write every case of the report, in full, to FILE")
      ->option_text("FILE");
  import->add_option("FILE", import_options->files, "Files to import; - is standard input")
      ->required()
      ->type_name("");
  import->callback([&context, import_options] { context.status = run_import(context, *import_options); });

  auto export_options = std::make_shared<ExportOptions>();
  CLI::App* exporter =
      app.add_subcommand("export", "Write the list as vCard, CSV or abook to standard output or FILE");
  // These names must match the ones format_named in export_job.cpp tells apart: a name added only
  // here would pass the check and be written as vCard 3.0.
  exporter
      ->add_option("--format", export_options->format,
                   "vcard (3.0, the default), vcard4, csv (Quorbel's own), google (Google Contacts CSV) or abook")
      ->check(CLI::IsMember({"vcard", "vcard4", "csv", "google", "abook"}))
      ->option_text("vcard|vcard4|csv|google|abook");
  // One value for each --category: in "--category Work Home", Home is not taken as a second
  // category.
  exporter
      ->add_option("--category", export_options->categories,
                   "Only the records of this category (a name, or a digit 1-8); may be given more than once")
      ->allow_extra_args(false)
      ->option_text("NAME|N");
  exporter->add_option("-o", export_options->output, "Write to FILE (whole or not at all; a new file has mode 0600)")
      ->option_text("FILE");
  // Runs only when export was given, once its options are parsed.
  exporter->callback([&context, export_options] { context.status = run_export(context, *export_options); });
}
