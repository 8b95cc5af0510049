/*
 * Answers machine and process questions by calling the platform layer and turning its results into
 * library types: qelString, qelSize and qelListDrive. getDrives walks the logical-drive bit mask
 * and asks for each present drive's kind and volume name. The four folder getters all go through
 * getSpecialFolder, which yields the empty text when the look-up fails. getLastErrorMessage chains
 * the error code call into the text look-up.
 */
#include "qelSystem.h"

#include "qelEnv.h"
#include "qelPlatform.h"
#include "qelPlatformDrives.h"
#include "qelPlatformShellFolders.h"
#include "qelPlatformUi.h"

#include <string>

namespace QELLIB
{
qelSystem::qelSystem()
{
}

qelSystem::qelSystem(const qelSystem&)
{
}

qelSystem& qelSystem::operator=(const qelSystem&)
{
    return *this;
}

qelSystem::~qelSystem()
{
}

namespace
{
// One object: two evaluations of a literal need not give the same pointer.
const char LINE_SEPARATOR[] = "\r\n";
} // namespace

const char* qelSystem::getLineSeparator()
{
    return LINE_SEPARATOR;
}

qelSize qelSystem::getScreenResolution()
{
    uint32 width = 0;
    uint32 height = 0;
    platform::ui::getScreenSize(width, height);
    return qelSize(width, height);
}

qelString qelSystem::getPathSeparator()
{
    return qelString("\\");
}

qelListDrive qelSystem::getDrives()
{
    qelListDrive drives;
    const uint32 mask = platform::fs::getLogicalDrives();
    // Bit n of the mask stands for letter 'A'+n, and only bits 0 to 25 are read: a mask of 0x5
    // lists A: and C:.
    for (int n = 0; n < 26; ++n)
    {
        if ((mask & (1u << n)) == 0)
        {
            continue;
        }
        const char letter = static_cast<char>('A' + n);
        // The root path, such as "C:\", is the form both the kind and the volume-name queries
        // take.
        const char root[] = {letter, ':', '\\', '\0'};
        qelDriveType type = qelDriveType::Unknown;
        switch (platform::fs::getDriveType(root))
        {
        case platform::fs::DRIVE_REMOVABLE:
            type = qelDriveType::Removable;
            break;
        case platform::fs::DRIVE_FIXED:
            type = qelDriveType::Fixed;
            break;
        case platform::fs::DRIVE_REMOTE:
            type = qelDriveType::Remote;
            break;
        case platform::fs::DRIVE_CDROM:
            type = qelDriveType::CdRom;
            break;
        case platform::fs::DRIVE_RAMDISK:
            type = qelDriveType::RamDisk;
            break;
        // Any platform kind not matched above stays Unknown.
        default:
            break;
        }
        std::string name;
        if (!platform::fs::getVolumeName(root, name))
        {
            // On failure the name is cleared, so the drive is still listed, with an empty name.
            name.clear();
        }
        drives.add(qelDrive(letter, name.c_str(), type));
    }
    return drives;
}

uint32 qelSystem::getLastError()
{
    return platform::getLastError();
}

qelString qelSystem::getErrorMessage(uint32 code)
{
    return qelString(platform::getErrorText(code).c_str());
}

qelString qelSystem::getLastErrorMessage()
{
    return getErrorMessage(getLastError());
}

qelString qelSystem::getTempFolder()
{
    qelString folder;
    // The found flag is ignored: when TEMP is unset, getEnvVar leaves folder empty.
    qelEnv::getEnvVar("TEMP", folder);
    return folder;
}

qelString qelSystem::getUserRoamingFolder()
{
    return getSpecialFolder(platform::shell::CSIDL_APPDATA);
}

qelString qelSystem::getAllUsersDocumentsFolder()
{
    return getSpecialFolder(platform::shell::CSIDL_COMMON_DOCUMENTS);
}

qelString qelSystem::getUserSettingsFolder()
{
    return getSpecialFolder(platform::shell::CSIDL_LOCAL_APPDATA);
}

qelString qelSystem::getUserDocumentsFolder()
{
    return getSpecialFolder(platform::shell::CSIDL_PERSONAL);
}

qelString qelSystem::getSpecialFolder(int folder)
{
    std::string path;
    if (!platform::shell::getFolderPath(folder, path))
    {
        return qelString();
    }
    return qelString(path.c_str());
}
} // namespace QELLIB
