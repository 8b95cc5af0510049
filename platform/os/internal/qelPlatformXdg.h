// The user's folders as the freedesktop base and user directory rules name them: one look-up for the
// special folders and the shell's trash.
#pragma once

#include "qelTypes.h"

#include <cstddef>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace internal
{
// Every function gives a native absolute path without a trailing '/' (the root stays "/"), read
// under the environment lock. A variable that is unset, empty or not absolute counts as unset, as
// the freedesktop rules ask. 0, or ENOENT when HOME is needed and is not an absolute path.

// $HOME.
int homeFolder(std::string& path);
// $XDG_CONFIG_HOME, else ~/.config.
int configHome(std::string& path);
// $XDG_DATA_HOME, else ~/.local/share.
int dataHome(std::string& path);
// XDG_DOCUMENTS_DIR of user-dirs.dirs in configHome (its last valid line), else ~/Documents.
int documentsFolder(std::string& path);

// Joins a folder and a relative name with one '/'.
std::string joinPath(const std::string& folder, const std::string& name);

// One line of user-dirs.dirs (no line break): KEY="$HOME/relative", KEY="$HOME" or KEY="/absolute",
// with blanks allowed around KEY and '=', a backslash quoting the next byte inside the quotes, and
// only blanks or a '#' comment after them. True with the key and the native path, made absolute
// with home; false for comments, blank lines and anything else (other bytes, a NUL, a missing
// quote, a relative path). Reads exactly size bytes of line.
QEL_API bool parseUserDirsLine(const char* line, std::size_t size, const std::string& home, std::string& key,
                               std::string& path);
} // namespace internal
} // namespace platform
} // namespace QELLIB
