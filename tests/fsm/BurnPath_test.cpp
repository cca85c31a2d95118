/*
 * Serials such as A12345678 or SN-01_x make formBurnPath return true and set BURN_PATH to their
 * storage directory with a _VJ suffix; empty, dot, slash or space-holding serials return false and
 * leave BURN_PATH empty.
 */
#include "fsm/BurnInFsm.h"

#include <gtest/gtest.h>

TEST(BurnPath, IsFormedFromASafeSerialNumberAndRefusedOtherwise)
{
    struct Case { const char* serial; const char* path; };
    const Case cases[] = {
        {"A12345678", "/mnt/storage/A12345678_VJ/"},
        {"SN-01_x", "/mnt/storage/SN-01_x_VJ/"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"../etc", ""},
        {"a/b", ""},
        {"12 34", ""},
    };
    for (const Case& c : cases) {
        // Set stale first, so a refusal must clear it.
        BurnInFsm::BURN_PATH = QStringLiteral("stale/");
        EXPECT_EQ(BurnInFsm::formBurnPath(QString::fromUtf8(c.serial)), *c.path != '\0') << c.serial;
        EXPECT_EQ(BurnInFsm::BURN_PATH, QString::fromUtf8(c.path)) << c.serial;
    }
    BurnInFsm::BURN_PATH.clear();
}
