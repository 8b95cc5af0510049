// Questions about the machine: separators, screen, drives, errors and folders.

#include "qelEnv.h"
#include "qelPlatform.h"
#include "qelPlatformDrives.h"
#include "qelPlatformEnv.h"
#include "qelPlatformNet.h"
#include "qelPlatformUi.h"
#include "qelSystem.h"
#include "qelTestEnvironment.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace QELLIB;

TEST(qelSystem, Separators)
{
    // The pointer is kept and compared again after getPathSeparator, to show that later calls
    // neither move nor overwrite the text it points to.
    const char* first = qelSystem::getLineSeparator();
    EXPECT_STREQ("\r\n", first);
    qelSystem::getPathSeparator();
    EXPECT_EQ(first, qelSystem::getLineSeparator());
    EXPECT_STREQ("\r\n", first);
    // The path separator is one backslash.
    const qelString path = qelSystem::getPathSeparator();
    EXPECT_EQ(1u, path.size());
    EXPECT_STREQ("\\", path.c_str());
}

TEST(qelSystem, ScreenResolutionIsTheVirtualScreens)
{
    struct Reset
    {
        // Restores the 0 by 0 setting when the test leaves its scope.
        ~Reset() { platform::ui::setScreenSize(0, 0); }
    } reset;
    // With a 0 by 0 setting, the library reports 1024 by 768.
    platform::ui::setScreenSize(0, 0);
    qelSize size = qelSystem::getScreenResolution();
    EXPECT_EQ(1024u, size.getWidth());
    EXPECT_EQ(768u, size.getHeight());
    platform::ui::setScreenSize(1920, 1080);
    size = qelSystem::getScreenResolution();
    EXPECT_EQ(1920u, size.getWidth());
    EXPECT_EQ(1080u, size.getHeight());
}

TEST(qelSystem, OneDriveCTheRootFileSystem)
{
    const qelListDrive drives = qelSystem::getDrives();
    ASSERT_EQ(1u, drives.size());
    const qelDrive& c = drives[0];
    EXPECT_EQ('C', c.getLetter());
    struct Kind
    {
        uint32 platformType;
        int type;
    };
    const Kind kinds[] = {{platform::fs::DRIVE_FIXED, qelDriveType::Fixed},
                          {platform::fs::DRIVE_REMOTE, qelDriveType::Remote},
                          {platform::fs::DRIVE_CDROM, qelDriveType::CdRom},
                          {platform::fs::DRIVE_RAMDISK, qelDriveType::RamDisk}};
    const uint32 platformType = platform::fs::getDriveType("C:\\");
    int expected = qelDriveType::Unknown;
    for (const Kind& kind : kinds)
    {
        expected = kind.platformType == platformType ? kind.type : expected;
    }
    EXPECT_NE(static_cast<int>(qelDriveType::Unknown), expected);
    EXPECT_EQ(expected, c.getType().getValue());
    std::string label;
    ASSERT_TRUE(platform::fs::getVolumeName("C:\\", label));
    EXPECT_STREQ(label.c_str(), c.getName());
    // contains finds the C drive even though the name and type given here differ, so the match
    // goes by letter.
    EXPECT_TRUE(drives.contains(qelDrive('C', "any name", qelDriveType::Unknown)));
}

TEST(qelSystem, ErrorMessages)
{
    struct Case
    {
        uint32 code;
        const char* text;
    };
    // Known messages end in "\r\n". Codes with no message, 0xFFFFFFFF included, give the empty
    // text.
    const Case cases[] = {
        {ENOENT, "No such file or directory\r\n"},
        {EACCES, "Permission denied\r\n"},
        // Socket calls set Windows Sockets numbers.
        {platform::net::WSAECONNREFUSED, "Connection refused\r\n"},
        {platform::net::WSANOTINITIALISED, "Sockets not started\r\n"},
        {999999, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(c.text, qelSystem::getErrorMessage(c.code).c_str());
        // Checks the last-error pair: the code set here is read back, and the message is built
        // from it.
        platform::setLastError(c.code);
        EXPECT_EQ(c.code, qelSystem::getLastError());
        EXPECT_STREQ(c.text, qelSystem::getLastErrorMessage().c_str());
    }
    // Cleared, so that later tests start without an error set.
    platform::setLastError(0);
}

TEST(qelSystem, TempFolderIsTheVariableTempAlone)
{
    qeltest::VariableGuard temp("TEMP");
    qeltest::VariableGuard tmpdir("TMPDIR");
    // TMPDIR is set while TEMP is cleared, and the result is still empty: the library falls back
    // neither to TMPDIR nor to /tmp.
    tmpdir.set("/tmp");
    temp.clear();
    EXPECT_STREQ("", qelSystem::getTempFolder().c_str());
    const char* const values[] = {"C:\\Temp\\", "/var/tmp", "relative", " spaced ", "not\\a\\folder\\at\\all"};
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        temp.set(value);
        // The text is returned as it is, with no separator added or removed, no spaces trimmed and
        // no check that the folder exists.
        EXPECT_STREQ(value, qelSystem::getTempFolder().c_str());
    }
}

TEST(qelSystem, SpecialFoldersFollowTheUsersFolders)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    qeltest::VariableGuard home("HOME");
    qeltest::VariableGuard config("XDG_CONFIG_HOME");
    qeltest::VariableGuard data("XDG_DATA_HOME");
    home.set(dir.file("home"));
    // With the XDG variables cleared, the folders are derived from HOME: .config, .local/share and
    // Documents.
    config.clear();
    data.clear();
    EXPECT_STREQ(qeltest::libraryForm(dir.file("home/.config")).c_str(), qelSystem::getUserRoamingFolder().c_str());
    EXPECT_STREQ(qeltest::libraryForm(dir.file("home/.local/share")).c_str(),
                 qelSystem::getUserSettingsFolder().c_str());
    EXPECT_STREQ(qeltest::libraryForm(dir.file("home/Documents")).c_str(), qelSystem::getUserDocumentsFolder().c_str());
    EXPECT_STREQ("", qelSystem::getAllUsersDocumentsFolder().c_str());

    // When set, the XDG variables take the place of the HOME-derived roaming and settings folders.
    config.set(dir.file("config"));
    data.set(dir.file("data"));
    EXPECT_STREQ(qeltest::libraryForm(dir.file("config")).c_str(), qelSystem::getUserRoamingFolder().c_str());
    EXPECT_STREQ(qeltest::libraryForm(dir.file("data")).c_str(), qelSystem::getUserSettingsFolder().c_str());

    // Without a home folder the folders that need one are empty.
    home.clear();
    // The XDG variables are cleared too, so that nothing but HOME could supply these folders.
    config.clear();
    data.clear();
    EXPECT_STREQ("", qelSystem::getUserRoamingFolder().c_str());
    EXPECT_STREQ("", qelSystem::getUserSettingsFolder().c_str());
    EXPECT_STREQ("", qelSystem::getUserDocumentsFolder().c_str());
}

TEST(qelSystem, ObjectsAreEmptyShells)
{
    // Creating, copying and assigning both classes must run without failing; SUCCEED records the
    // pass explicitly.
    qelSystem system;
    qelSystem copy(system);
    copy = system;
    qelEnv env;
    qelEnv envCopy(env);
    envCopy = env;
    SUCCEED();
}
