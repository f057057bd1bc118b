#include "util/Utilities.h"

#include <gtest/gtest.h>

TEST(Utilities, Placeholder) { EXPECT_EQ(Utilities::Remap(5, 0, 10, 0, 1, false), 0.5f); }
