/*
 * Holds one empty test that passes without calling any code.
 */
#include "print/page_output.h"

#include <gtest/gtest.h>

TEST(PageOutput, Placeholder) {}
