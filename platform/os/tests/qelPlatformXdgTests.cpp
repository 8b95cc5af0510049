/*
 * Tests how special folders are found on Linux, through parseUserDirsLine and getFolderPath.
 * parseUserDirsLine reads one line of a user-dirs file. getFolderPath builds the configuration,
 * data and documents folders from HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and the user-dirs.dirs file
 * under the configuration folder. Parser tests pass a fixed home text. Folder tests start with
 * HOME inside a fresh temporary folder and both XDG variables cleared, then change one variable at
 * a time. Expected paths pass through libraryForm, so they compare in the library's own form.
 */
#include "qelPlatform.h"
#include "qelPlatformEnv.h"
#include "qelPlatformShellFolders.h"
#include "qelTestEnvironment.h"
#include "qelTestTempDir.h"
#include "internal/qelPlatformXdg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

using namespace QELLIB;
using platform::internal::parseUserDirsLine;

namespace
{
// Seeds the output with a non-empty text so a failed call is seen to empty it. A failure becomes
// "(failed N)" with the last error, so one string comparison checks both the path and the error
// number.
std::string folderOf(int folder)
{
    std::string path = "stale";
    if (!platform::shell::getFolderPath(folder, path))
    {
        EXPECT_EQ("", path);
        return "(failed " + std::to_string(platform::getLastError()) + ")";
    }
    return path;
}

// Every variable the folders depend on, pointed at a folder of the test's own.
class qelPlatformSpecialFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty temporary path would make HOME relative and turn every folder test into a
        // failure test.
        ASSERT_FALSE(mDir.path().empty());
        mHome = mDir.file("home");
        mHomeVariable.set(mHome);
        mConfig.clear();
        mData.clear();
    }

    qeltest::TempDir mDir;
    std::string mHome;
    qeltest::VariableGuard mHomeVariable{"HOME"};
    qeltest::VariableGuard mConfig{"XDG_CONFIG_HOME"};
    qeltest::VariableGuard mData{"XDG_DATA_HOME"};
};
} // namespace

TEST(qelPlatformUserDirs, ReadsTheLinesOfTheFile)
{
    struct Case
    {
        std::string line;
        std::string key;
        std::string path;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", "XDG_DOCUMENTS_DIR", "/home/ann/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Mes documents/\"", "XDG_DOCUMENTS_DIR", "/home/ann/Mes documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "XDG_DOCUMENTS_DIR", "/home/ann"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "XDG_DOCUMENTS_DIR", "/home/ann"},
        {"XDG_DOCUMENTS_DIR=\"$HOME//a//\"", "XDG_DOCUMENTS_DIR", "/home/ann/a"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs\"", "XDG_DOCUMENTS_DIR", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"/\"", "XDG_DOCUMENTS_DIR", "/"},
        {"  XDG_MUSIC_DIR =\t\"$HOME/Music\"  ", "XDG_MUSIC_DIR", "/home/ann/Music"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\" \\\\ \\$x\" # comment", "XDG_DOCUMENTS_DIR",
         "/home/ann/say \"hi\" \\ $x"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\xC3\xA9t\xE9\"", "XDG_DOCUMENTS_DIR", "/home/ann/\xC3\xA9t\xE9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::string key;
        std::string path;
        ASSERT_TRUE(parseUserDirsLine(c.line.data(), c.line.size(), "/home/ann", key, path));
        EXPECT_EQ(c.key, key);
        EXPECT_EQ(c.path, path);
    }
}

TEST(qelPlatformUserDirs, RefusesOtherLines)
{
    // Taking sizeof minus one keeps the NUL inside the quotes and drops only the terminator, so
    // the parser sees a path with an embedded NUL.
    static const char WITH_NUL[] = "XDG_DOCUMENTS_DIR=\"$HOME/a\0b\"";
    const std::string cases[] = {
        "",
        "   ",
        "# XDG_DOCUMENTS_DIR=\"$HOME/Documents\"",
        "XDG_DOCUMENTS_DIR",
        "XDG_DOCUMENTS_DIR=",
        "XDG_DOCUMENTS_DIR=$HOME/Documents",       // no quotes
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents",     // no closing quote
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\\\"", // the quote is escaped
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\\",   // a lone backslash at the end
        "XDG_DOCUMENTS_DIR=\"Documents\"",         // relative
        "XDG_DOCUMENTS_DIR=\"\"",
        "XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"", // another variable
        "XDG_DOCUMENTS_DIR=\"~/Documents\"",
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\" extra", // something after the quotes
        "XDG-DOCUMENTS=\"/x\"",                        // a key byte that is not one
        "=\"/x\"",
        "XDG_DOCUMENTS_DIR==\"/x\"",
        std::string(WITH_NUL, sizeof WITH_NUL - 1),
    };
    for (const std::string& line : cases)
    {
        SCOPED_TRACE(line);
        // Seeded so the test proves that a refused line writes neither output.
        std::string key = "kept";
        std::string path = "kept";
        EXPECT_FALSE(parseUserDirsLine(line.data(), line.size(), "/home/ann", key, path));
        EXPECT_EQ("kept", key);
        EXPECT_EQ("kept", path);
    }
    // A line relative to HOME needs a HOME.
    const std::string relative = "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"";
    std::string key;
    std::string path;
    // An empty home and a relative one both refuse a line that starts with $HOME.
    EXPECT_FALSE(parseUserDirsLine(relative.data(), relative.size(), "", key, path));
    EXPECT_FALSE(parseUserDirsLine(relative.data(), relative.size(), "home", key, path));
    // Only size bytes are read.
    EXPECT_FALSE(parseUserDirsLine(relative.data(), relative.size() - 1, "/h", key, path));
    EXPECT_FALSE(parseUserDirsLine(nullptr, 0, "/h", key, path));
}

TEST_F(qelPlatformSpecialFolders, FollowTheHomeFolder)
{
    // With no XDG variables and no user-dirs file: configuration is $HOME/.config, data is
    // $HOME/.local/share and documents is $HOME/Documents.
    EXPECT_EQ(qeltest::libraryForm(mHome + "/.config"), folderOf(platform::shell::CSIDL_APPDATA));
    EXPECT_EQ(qeltest::libraryForm(mHome + "/.local/share"), folderOf(platform::shell::CSIDL_LOCAL_APPDATA));
    EXPECT_EQ(qeltest::libraryForm(mHome + "/Documents"), folderOf(platform::shell::CSIDL_PERSONAL));
    // A trailing separator and doubled ones are not kept.
    mHomeVariable.set(mHome + "//");
    EXPECT_EQ(qeltest::libraryForm(mHome + "/.config"), folderOf(platform::shell::CSIDL_APPDATA));
}

TEST_F(qelPlatformSpecialFolders, FollowTheVariablesWhenAbsolute)
{
    // The trailing '/' given here must not appear in the answer.
    mConfig.set(mDir.file("config/"));
    mData.set(mDir.file("data"));
    EXPECT_EQ(qeltest::libraryForm(mDir.file("config")), folderOf(platform::shell::CSIDL_APPDATA));
    EXPECT_EQ(qeltest::libraryForm(mDir.file("data")), folderOf(platform::shell::CSIDL_LOCAL_APPDATA));
    // Relative or empty values are ignored.
    for (const char* ignored : {"relative/config", ""})
    {
        SCOPED_TRACE(ignored);
        // Both are set at once to check that each falls back to its own HOME default.
        mConfig.set(ignored);
        mData.set(ignored);
        EXPECT_EQ(qeltest::libraryForm(mHome + "/.config"), folderOf(platform::shell::CSIDL_APPDATA));
        EXPECT_EQ(qeltest::libraryForm(mHome + "/.local/share"), folderOf(platform::shell::CSIDL_LOCAL_APPDATA));
    }
}

TEST_F(qelPlatformSpecialFolders, DocumentsComeFromTheUserDirsFile)
{
    mConfig.set(mDir.file("config"));
    // The file lives under XDG_CONFIG_HOME, so that folder must exist before any case writes it.
    std::filesystem::create_directories(mDir.file("config"));
    const std::string file = mDir.file("config/user-dirs.dirs");
    struct Case
    {
        const char* content;
        std::string expected;
    };
    // The documents line is found among other lines, and of two valid lines the later one wins. A
    // later invalid line leaves the earlier one in force. A CRLF ending leaves a byte after the
    // quote, so that line is refused. Other keys, garbage and an empty file all fall back to
    // $HOME/Documents.
    const Case cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
         mHome + "/Docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"/srv/second\"", "/srv/second"},
        {"XDG_DOCUMENTS_DIR=\"/srv/kept\"\nXDG_DOCUMENTS_DIR=\"relative\"\n", "/srv/kept"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/crlf\"\r\n", mHome + "/Documents"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", mHome + "/Documents"},
        {"\n\n\xFF\xFE garbage \"\n", mHome + "/Documents"},
        {"", mHome + "/Documents"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        // The same file is rewritten for every case, so no earlier content carries over.
        ASSERT_TRUE(qeltest::writeFileBytes(file, c.content));
        EXPECT_EQ(qeltest::libraryForm(c.expected), folderOf(platform::shell::CSIDL_PERSONAL));
    }
    // An absolute line needs no HOME.
    ASSERT_TRUE(qeltest::writeFileBytes(file, "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"));
    mHomeVariable.clear();
    // HOME is unset, so only the absolute line can give this answer. The literal is what the
    // library returns for /srv/docs.
    EXPECT_EQ("C:\\srv\\docs", folderOf(platform::shell::CSIDL_PERSONAL));
}

TEST_F(qelPlatformSpecialFolders, FailWithoutAnAnswer)
{
    // Missing answers report ENOENT; unknown folder numbers report EINVAL further down.
    const std::string fails = "(failed " + std::to_string(ENOENT) + ")";
    EXPECT_EQ(fails, folderOf(platform::shell::CSIDL_COMMON_DOCUMENTS));
    for (const char* home : {"", "relative/home"})
    {
        SCOPED_TRACE(home);
        // An empty or a relative HOME counts as none for all three HOME-based folders.
        mHomeVariable.set(home);
        EXPECT_EQ(fails, folderOf(platform::shell::CSIDL_APPDATA));
        EXPECT_EQ(fails, folderOf(platform::shell::CSIDL_LOCAL_APPDATA));
        EXPECT_EQ(fails, folderOf(platform::shell::CSIDL_PERSONAL));
    }
    mHomeVariable.clear();
    EXPECT_EQ(fails, folderOf(platform::shell::CSIDL_APPDATA));
    // XDG variables alone still answer.
    mConfig.set("/srv/config");
    mData.set("/srv/data");
    EXPECT_EQ("C:\\srv\\config", folderOf(platform::shell::CSIDL_APPDATA));
    EXPECT_EQ("C:\\srv\\data", folderOf(platform::shell::CSIDL_LOCAL_APPDATA));
    const std::string invalid = "(failed " + std::to_string(EINVAL) + ")";
    // Numbers the library does not answer, including 0, negatives and the int maximum, are refused
    // with EINVAL rather than ENOENT.
    for (int folder : {0, -1, 4, 6, 27, 29, 45, 47, 0x7FFFFFFF})
    {
        SCOPED_TRACE(folder);
        EXPECT_EQ(invalid, folderOf(folder));
    }
}
