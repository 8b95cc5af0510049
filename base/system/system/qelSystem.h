#pragma once
// Questions about the machine and the process, as static functions: this class is a namespace.

#include "qelListDrive.h"
#include "qelSize.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelSystem
{
public:
    qelSystem();
    qelSystem(const qelSystem& other);
    qelSystem& operator=(const qelSystem& other);
    virtual ~qelSystem();

    // "\r\n", the line break of the library's text files; the same pointer at every call.
    static const char* getLineSeparator();

    // Width and height of the screen in pixels.
    static qelSize getScreenResolution();
    // "\\", the one separator of the library's paths.
    static qelString getPathSeparator();
    // The drives in letter order; on Linux the one drive C:, the root file system.
    static qelListDrive getDrives();
    // The calling thread's last system error code: on Linux an errno value, or a Windows Sockets
    // number (10004-11004) after a socket call or a name look-up.
    static uint32 getLastError();
    // The system's text for a code, ending in "\r\n"; empty for a code the system has no text for.
    static qelString getErrorMessage(uint32 code);
    // getErrorMessage(getLastError()).
    static qelString getLastErrorMessage();
    // The variable TEMP unchanged, or the empty text when it is not set.
    static qelString getTempFolder();
    // The user's roaming application data folder; empty when there is none.
    static qelString getUserRoamingFolder();
    // The documents shared by all users; empty when there is none (always on Linux).
    static qelString getAllUsersDocumentsFolder();
    // The user's local application data folder; empty when there is none.
    static qelString getUserSettingsFolder();
    // The user's documents folder; empty when there is none.
    static qelString getUserDocumentsFolder();

private:
    // The folder a shell folder identifier names, or the empty text.
    static qelString getSpecialFolder(int folder);
};
} // namespace QELLIB
