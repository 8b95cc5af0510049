#pragma once
// The user's special folders (SHGetFolderPathA with SHGFP_TYPE_CURRENT), from the freedesktop rules.
//
// Decisions:
// - Roaming application data is $XDG_CONFIG_HOME or ~/.config, local application data
//   $XDG_DATA_HOME or ~/.local/share, documents the XDG_DOCUMENTS_DIR line of user-dirs.dirs (in
//   the configuration folder) or ~/Documents. ~ is $HOME. A variable that is unset, empty or not an
//   absolute path counts as unset; the last valid line of user-dirs.dirs wins.
// - Documents shared by all users have no Linux counterpart: that folder fails (ENOENT), as does
//   any folder when HOME is needed and is not an absolute path. Unknown identifiers fail (EINVAL).
// - Paths come in the library's form ("C:\home\ann\.config"), without a trailing backslash. The
//   folder is not checked or made: Windows makes these folders when it makes the user.
// - The environment is read under the layer's environment lock (qelPlatformEnv.h).

#include "qelTypes.h"

#include <string>

namespace QELLIB
{
namespace platform
{
namespace shell
{
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_COMMON_DOCUMENTS = 46;

// SHGetFolderPathA(no window, folder, no token, SHGFP_TYPE_CURRENT): true with the library path;
// false with path empty and the last error set.
QEL_API bool getFolderPath(int folder, std::string& path);
} // namespace shell
} // namespace platform
} // namespace QELLIB
