#include "core/archive_password.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The password is read once per process, so each case runs in a child process of its own.
bool OnlyLetters(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

TEST(ArchivePasswordTest, TheEnvironmentOverridesTheBuildSetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KOV_ARCHIVE_PASSWORD", "OtherLettersHere", 1);
            std::exit(GetArchivePassword() == "OtherLettersHere" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ArchivePasswordTest, AnEmptyOrMissingVariableKeepsTheBuildSetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EXIT(
            {
                if (value == nullptr)
                    unsetenv("KOV_ARCHIVE_PASSWORD");
                else
                    setenv("KOV_ARCHIVE_PASSWORD", value, 1);
                const std::string first = GetArchivePassword();
                // Later changes of the environment do not change the password handed out.
                setenv("KOV_ARCHIVE_PASSWORD", "ChangedLater", 1);
                std::exit(OnlyLetters(first) && GetArchivePassword() == first ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
