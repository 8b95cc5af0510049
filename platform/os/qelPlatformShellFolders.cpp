/*
 * Maps each supported folder identifier to a native path through the XDG helpers, collapses runs
 * of slashes in that path, and converts it to the library's form. An unsupported identifier, or a
 * helper that fails, leaves the path empty and is reported through the last-error helper.
 */
#include "qelPlatformShellFolders.h"

#include "qelPlatformFs.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformXdg.h"

#include <cerrno>

namespace QELLIB
{
namespace platform
{
namespace shell
{
bool getFolderPath(int folder, std::string& path)
{
    path.clear();
    std::string native;
    int error = 0;
    switch (folder)
    {
    case CSIDL_APPDATA:
        error = internal::configHome(native);
        break;
    case CSIDL_LOCAL_APPDATA:
        error = internal::dataHome(native);
        break;
    case CSIDL_PERSONAL:
        error = internal::documentsFolder(native);
        break;
    case CSIDL_COMMON_DOCUMENTS:
        error = ENOENT;
        break;
    default:
        error = EINVAL;
        break;
    }
    if (error != 0)
    {
        return internal::succeedOrSetLastError(error);
    }
    // "/home//ann" names the same folder as "/home/ann"; the library's form has one separator.
    std::string single;
    // A slash is kept only when the character kept before it is not a slash, so "/home//ann"
    // becomes "/home/ann"; any trailing slash stays here.
    for (char c : native)
    {
        if (c != '/' || single.empty() || single.back() != '/')
        {
            single += c;
        }
    }
    path = fs::toLibraryPath(single);
    return true;
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
