#include "jobs/job.h"

#include <CLI/CLI.hpp>

void add_contacts_commands(CLI::App&, JobContext&) {}
