/*
 * Moves a file or folder into the user's trash under the data home, keeping a "files" folder for
 * items and an "info" folder for matching ".trashinfo" records. trashFolder gives the trash path,
 * and trashDevice finds the device it is or will be on. moveToTrash creates both folders and
 * claims a free name by creating the record exclusively. It then renames the item under that name
 * without replacing anything, and removes the record again if that fails.
 */
#include "internal/qelPlatformShellSteps.h"
#include "internal/qelPlatformXdg.h"

#include "qelPlatform.h"
#include "qelPlatformFs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace shell
{
namespace
{
std::string percentEncode(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : path)
    {
        // Letters, digits, "-_.~" and '/' pass through; every other byte becomes %XX, including
        // each byte of a multi-byte character, so a space becomes "%20".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/')
        {
            encoded += static_cast<char>(c);
        }
        else
        {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0x0F];
        }
    }
    return encoded;
}

std::string deletionDate()
{
    time_t now = time(nullptr);
    struct tm local;
    char text[32] = "";
    // If the local time cannot be found, the date is left empty.
    if (localtime_r(&now, &local) != nullptr)
    {
        strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    }
    return text;
}

// "name", then "name.2.ext"-style names; short enough for the ".trashinfo" record beside it.
std::string trashName(const std::string& name, int attempt)
{
    const size_t infoSuffix = std::strlen(".trashinfo");
    std::string stem = name;
    std::string extension;
    std::string counter = attempt > 1 ? "." + std::to_string(attempt) : std::string();
    size_t dot = name.rfind('.');
    // The counter goes before the last extension only from attempt 2 on, and only when the dot is
    // not leading: "a.txt" at attempt 3 gives "a.3.txt", while ".bashrc" gives ".bashrc.3".
    if (!counter.empty() && dot != std::string::npos && dot > 0)
    {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    // Leaves room for ".trashinfo" within one name component; with NAME_MAX at 255 the limit is
    // 245.
    size_t limit = NAME_MAX - infoSuffix;
    if (stem.size() + counter.size() + extension.size() > limit)
    {
        // When the counter and extension alone fill the limit, the extension is dropped and only
        // the stem is cut.
        if (extension.size() + counter.size() >= limit)
        {
            extension.clear();
        }
        stem.resize(limit - counter.size() - extension.size());
    }
    return stem + counter + extension;
}
} // namespace

int trashFolder(std::string& path)
{
    std::string data;
    const int error = internal::dataHome(data);
    if (error != 0)
    {
        return error;
    }
    path = internal::joinPath(data, "Trash");
    return 0;
}

// The device the trash is (or will be, once created) on.
int trashDevice(const std::string& trash, dev_t& device)
{
    std::string path = trash;
    // Walks up through parents until stat succeeds; any error other than ENOENT is returned, and
    // reaching "/" without success gives ENOENT.
    for (;;)
    {
        struct stat info;
        if (stat(path.c_str(), &info) == 0)
        {
            device = info.st_dev;
            return 0;
        }
        if (errno != ENOENT)
        {
            return errno;
        }
        if (path == "/")
        {
            return ENOENT;
        }
        path = parentOf(path);
    }
}

int moveToTrash(const Source& item, const std::string& trash)
{
    int error = makeFolders(trash + "/files", 0700);
    if (error == 0)
    {
        error = makeFolders(trash + "/info", 0700);
    }
    Descriptor from;
    Descriptor files;
    Descriptor info;
    if (error == 0)
    {
        error = openFolderPath(item.where.folder, from);
    }
    if (error == 0)
    {
        error = openFolderPath(trash + "/files", files);
    }
    if (error == 0)
    {
        error = openFolderPath(trash + "/info", info);
    }
    if (error != 0)
    {
        return error;
    }
    std::string folder = canonicalPath(item.where.folder);
    // An empty canonical path means failure, reported through errno.
    if (folder.empty())
    {
        return errno;
    }
    std::string original = (folder == "/" ? folder : folder + "/") + item.where.name;
    std::string record = "[Trash Info]\nPath=" + percentEncode(original) + "\nDeletionDate=" + deletionDate() + "\n";
    // Tries up to 10000 names; if all are taken, the result is EEXIST.
    for (int attempt = 1; attempt <= 10000; ++attempt)
    {
        std::string name = trashName(item.where.name, attempt);
        std::string recordName = name + ".trashinfo";
        // The record is written first and exclusively: it claims the name.
        Descriptor out(internal::openDescriptor(::openat, info.get(), recordName.c_str(),
                                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.valid())
        {
            if (errno == EEXIST)
            {
                // EEXIST means another record already holds this name, so the next attempt is
                // tried.
                continue;
            }
            return errno;
        }
        error = writeAll(out.get(), record.data(), record.size());
        if (error == 0)
        {
            error = out.close();
        }
        if (error == 0)
        {
            // Fails with EEXIST when "files" already holds this name; the record is then removed
            // and the loop tries the next name.
            error = renameNoReplace(from.get(), item.where.name, files.get(), name, isFolder(item.info));
        }
        if (error == 0)
        {
            return 0;
        }
        // The claimed record is removed after any failure, so no record is left without an item.
        unlinkat(info.get(), recordName.c_str(), 0);
        if (error != EEXIST)
        {
            return error; // EXDEV included: the item stays where it is
        }
    }
    return EEXIST;
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
