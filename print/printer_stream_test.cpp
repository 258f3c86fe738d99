// What the printer does to the l and d commands alike: one not ready stops
// a command before it asks anything; a job it refuses is reported, never
// shown as printed.
#include "print/printer_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "print/directory.h"
#include "print/labels.h"
#include "store/record.h"
#include "tests/fakes/fake.h"
#include "tests/support/in_process.h"

namespace {

struct PrintCommand {
  const char* name;
  void (*run)();
};
const PrintCommand kPrintCommands[] = {{"l", labels_command}, {"d", directory_command}};

}  // namespace

TEST(PrintCommands, PrinterNotReadyAsksNothing) {
  for (const PrintCommand& c : kPrintCommands) {
    InProcessList list({{"Al"}}, std::string("a") + kEnter);
    fake->printer_ready = false;
    run_command(c.run);
    EXPECT_EQ(0u, fake->next_key) << c.name;
    EXPECT_EQ(0, fake->print_jobs) << c.name;
    EXPECT_EQ("Printer Not Ready", error_line()) << c.name;
    EXPECT_EQ("", message_line()) << c.name;
    EXPECT_EQ(1, fake->bells) << c.name;
  }
}

TEST(PrintCommands, RefusedJobIsReportedNotFinished) {
  for (const PrintCommand& c : kPrintCommands) {
    InProcessList list({{"Al"}, {"Bo"}}, std::string("a") + kEnter, 2);
    fake->printer_accepts = false;
    run_command(c.run);
    EXPECT_EQ(0, fake->print_jobs) << c.name;
    EXPECT_EQ("Printer Refused The Job", error_line()) << c.name;
    EXPECT_EQ("", message_line()) << c.name;
    EXPECT_EQ(2, state.current_record) << c.name;
    EXPECT_STREQ("Bo", current.last_name) << c.name;
  }
}
