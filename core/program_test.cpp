#include <gtest/gtest.h>

#include "tests/support/session.h"

TEST(Program, StartsAndQuits) {
  Session s;
  s.keys = std::string("x") + kEsc + "y" + kEnter;
  SessionResult r = run_session(s);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(0, r.exit_status);
  EXPECT_EQ("All done!", r.at_exit.row(0, 0, 8));
}
