#include "jobs/job.h"

#include <CLI/CLI.hpp>

void add_page_commands(CLI::App&, JobContext&) {}
