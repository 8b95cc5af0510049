/*
 * Resolves per-user folders the XDG way from the environment: home from HOME, the config and data
 * homes from XDG_CONFIG_HOME and XDG_DATA_HOME or a fixed folder under home, and the documents
 * folder from the user-dirs.dirs file in the config home. A variable counts only when it holds an
 * absolute path, and its trailing slashes are dropped. documentsFolder reads that file line by
 * line through parseUserDirsLine, keeps the last XDG_DOCUMENTS_DIR line that parses, and otherwise
 * falls back to Documents under home. Failures come back as errno values, with 0 for success.
 */
#include "internal/qelPlatformXdg.h"

#include "internal/qelAscii.h"
#include "internal/qelPlatformEnvLock.h"
#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformSmallFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace internal
{
namespace
{
// Drops trailing slashes but keeps a lone "/", so the root stays a path: "/home/me//" becomes
// "/home/me" and "///" becomes "/".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}

// The variable when it holds an absolute path.
bool absoluteVariable(const char* name, std::string& path)
{
    // A variable that is unset, empty or relative (such as "~/x") counts as absent, and path is
    // written only on success.
    std::string value;
    if (!readEnvironment(name, value) || value.empty() || value[0] != '/')
    {
        return false;
    }
    path = withoutTrailingSlashes(value);
    return true;
}

// An absolute variable wins; otherwise the relative folder goes under HOME, so with HOME
// "/home/me" and no XDG_CONFIG_HOME the config home is "/home/me/.config". Without a usable HOME
// the error from homeFolder is returned.
int underHome(const char* variable, const char* relative, std::string& path)
{
    if (absoluteVariable(variable, path))
    {
        return 0;
    }
    std::string home;
    const int error = homeFolder(home);
    if (error != 0)
    {
        return error;
    }
    path = joinPath(home, relative);
    return 0;
}

// The bytes a key in user-dirs.dirs may hold: ASCII letters, digits and underscore.
bool isKeyByte(char c)
{
    return ascii::isLetterOrDigit(c) || c == '_';
}

// Small enough for any real file; a larger one is not a user-dirs file.
constexpr std::size_t USER_DIRS_LIMIT = 1 << 20;

} // namespace

// Joining onto the root avoids a doubled slash: ("/", "x") gives "/x" and ("/a", "x") gives
// "/a/x".
std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// ENOENT when HOME is unset, empty or relative.
int homeFolder(std::string& path)
{
    return absoluteVariable("HOME", path) ? 0 : ENOENT;
}

int configHome(std::string& path)
{
    return underHome("XDG_CONFIG_HOME", ".config", path);
}

int dataHome(std::string& path)
{
    return underHome("XDG_DATA_HOME", ".local/share", path);
}

int documentsFolder(std::string& path)
{
    // HOME is read first even if the file names an absolute folder, because a "$HOME" value needs
    // it; its error matters only when the file gives no answer.
    std::string home;
    const int error = homeFolder(home);
    std::string config;
    if (configHome(config) == 0)
    {
        std::string bytes;
        // A file that cannot be read within USER_DIRS_LIMIT bytes is passed over, and the answer
        // falls back to HOME.
        if (readSmallFile(joinPath(config, "user-dirs.dirs").c_str(), USER_DIRS_LIMIT, bytes) == 0)
        {
            bool found = false;
            std::size_t start = 0;
            // Lines end at '\n', and the last one may lack it; each matching line overwrites path,
            // so the last valid XDG_DOCUMENTS_DIR line wins.
            while (start < bytes.size())
            {
                std::size_t end = bytes.find('\n', start);
                if (end == std::string::npos)
                {
                    end = bytes.size();
                }
                std::string key;
                std::string folder;
                // A path relative to HOME needs HOME; the parser refuses it when home is empty.
                if (parseUserDirsLine(bytes.data() + start, end - start, home, key, folder) &&
                    key == "XDG_DOCUMENTS_DIR")
                {
                    path = folder;
                    found = true;
                }
                start = end + 1;
            }
            if (found)
            {
                return 0;
            }
        }
    }
    // No line of the file matched, so the answer rests on HOME alone.
    if (error != 0)
    {
        return error;
    }
    path = joinPath(home, "Documents");
    return 0;
}

// Parses KEY = "value" with an optional trailing # comment and blanks around the key and '='. With
// home "/home/me", the line XDG_DOCUMENTS_DIR="$HOME/Docs" gives key XDG_DOCUMENTS_DIR and path
// "/home/me/Docs". key and path are written only when the whole line is accepted.
bool parseUserDirsLine(const char* line, std::size_t size, const std::string& home, std::string& key, std::string& path)
{
    std::size_t i = 0;
    while (i < size && ascii::isBlank(line[i]))
    {
        ++i;
    }
    const std::size_t keyStart = i;
    while (i < size && isKeyByte(line[i]))
    {
        ++i;
    }
    if (i == keyStart)
    {
        return false; // blank, comment or garbage
    }
    const std::size_t keyEnd = i;
    while (i < size && ascii::isBlank(line[i]))
    {
        ++i;
    }
    if (i >= size || line[i] != '=')
    {
        return false;
    }
    ++i;
    while (i < size && ascii::isBlank(line[i]))
    {
        ++i;
    }
    if (i >= size || line[i] != '"')
    {
        return false;
    }
    ++i;
    std::string value;
    bool closed = false;
    while (i < size)
    {
        char c = line[i++];
        if (c == '"')
        {
            closed = true;
            break;
        }
        if (c == '\\')
        {
            if (i >= size)
            {
                return false;
            }
            c = line[i++];
        }
        if (c == '\0')
        {
            return false; // no path holds a NUL
        }
        value += c;
    }
    if (!closed)
    {
        return false;
    }
    // After the closing quote only blanks or a '#' comment may follow, so a line like "/x" y is
    // refused.
    while (i < size && ascii::isBlank(line[i]))
    {
        ++i;
    }
    if (i < size && line[i] != '#')
    {
        return false;
    }
    static const std::string HOME_PREFIX = "$HOME";
    std::string folder;
    // "$HOME" counts only as a whole segment: "$HOME" and "$HOME/..." are relative to home, while
    // "$HOMEX" is neither home-relative nor absolute and is refused.
    if (value.compare(0, HOME_PREFIX.size(), HOME_PREFIX) == 0 &&
        (value.size() == HOME_PREFIX.size() || value[HOME_PREFIX.size()] == '/'))
    {
        if (home.empty() || home[0] != '/')
        {
            return false;
        }
        std::string rest = value.substr(HOME_PREFIX.size());
        // Extra slashes after $HOME are dropped, so "$HOME//Docs" becomes home joined with "Docs"
        // and "$HOME/" becomes home itself.
        while (!rest.empty() && rest[0] == '/')
        {
            rest.erase(0, 1);
        }
        folder = rest.empty() ? home : joinPath(home, rest);
    }
    else if (!value.empty() && value[0] == '/')
    {
        folder = value;
    }
    else
    {
        // Relative values, the empty value included, are refused.
        return false;
    }
    key.assign(line + keyStart, keyEnd - keyStart);
    // A trailing slash in the value is dropped: "/data/docs/" gives "/data/docs".
    path = withoutTrailingSlashes(folder);
    return true;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
