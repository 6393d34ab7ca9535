#include <gtest/gtest.h>

// Keeps the core test program non-empty while the core grows; replaced by real tests.
TEST(Build, CoreTestsLink) {
    SUCCEED();
}
