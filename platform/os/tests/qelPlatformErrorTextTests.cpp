/*
 * Tests getErrorText: a code glibc names gives its text followed by CR LF, and any other code
 * gives the empty text, never an "Unknown error" text.
 */
#include "qelPlatform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace QELLIB;

TEST(qelPlatformErrorText, KnownCodesHaveTheirTextUnknownOnesNone)
{
    struct Case
    {
        uint32 code;
        const char* text;
    };
    // 0 gives "Success"; 4096 and the codes with the top bit set, which are negative as an int,
    // give the empty text.
    const Case cases[] = {
        {0, "Success\r\n"},
        {ENOENT, "No such file or directory\r\n"},
        {EACCES, "Permission denied\r\n"},
        {EEXIST, "File exists\r\n"},
        {EINVAL, "Invalid argument\r\n"},
        // Numbers glibc has no name for.
        {999999, ""},
        {4096, ""},
        {0x7FFFFFFF, ""},
        {0x80000000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text, platform::getErrorText(c.code));
    }
}

// Every number glibc names gives a text ending in CR LF, and nothing else is said for the others.
TEST(qelPlatformErrorText, EveryCodeGivesATextOrNone)
{
    for (uint32 code = 1; code < 200; ++code)
    {
        SCOPED_TRACE(code);
        const std::string text = platform::getErrorText(code);
        // strerrorname_np returns null for a number glibc does not name, so it decides which codes
        // must have a text; at least 3 bytes means one character before the CR LF.
        const bool named = strerrorname_np(static_cast<int>(code)) != nullptr;
        EXPECT_EQ(named, !text.empty());
        if (named)
        {
            ASSERT_GE(text.size(), 3u);
            EXPECT_EQ("\r\n", text.substr(text.size() - 2));
            EXPECT_EQ(std::string::npos, text.find("Unknown error"));
        }
    }
}
