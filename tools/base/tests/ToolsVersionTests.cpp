/*
 * Checks the tools version: every call returns the same object, and the test reads its four
 * numbers, its flags and its text.
 */
#include "ToolsVersion.h"
#include "qelVersion.h"

#include <gtest/gtest.h>

#include <string>

using QELLIB::qelVersion;

TEST(ToolsVersion, IsOneObjectForTheProcess)
{
    const qelVersion& first = getToolsVersion();
    const qelVersion& second = getToolsVersion();
    // Same address on both calls, because the function returns one static object.
    EXPECT_EQ(&first, &second);
}

TEST(ToolsVersion, Numbers)
{
    const qelVersion& version = getToolsVersion();
    struct Case
    {
        const char* name;
        int value;
        int expected;
    };
    const Case cases[] = {
        {"major", version.getMajor(), 1},
        {"minor", version.getMinor(), 4},
        {"patch", version.getPatch(), 0},
        {"build", version.getBuild(), 501},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.expected, test.value);
    }
    EXPECT_TRUE(version == qelVersion(1, 4, 0, 501));
}

TEST(ToolsVersion, FlagsShowMajorMinorAndBuild)
{
    const qelVersion::Flags& flags = getToolsVersion().getFlags();
    EXPECT_EQ(13, flags.getValue());
    struct Case
    {
        const char* name;
        int flag;
        bool expected;
    };
    const Case cases[] = {
        {"Minor", qelVersion::Flags::Minor, true},
        {"Patch", qelVersion::Flags::Patch, false},
        {"Build", qelVersion::Flags::Build, true},
        {"Trim", qelVersion::Flags::Trim, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Patch stays off, which matches the patch number 0 missing from the text tested below.
        EXPECT_EQ(test.expected, flags.isFlagsEnabled(test.flag));
    }
}

TEST(ToolsVersion, Text)
{
    // c_str makes EXPECT_EQ compare characters, whatever string type toString returns.
    EXPECT_EQ(std::string("1.4.501"), getToolsVersion().toString().c_str());
}
