// The steps of a shell file operation, one unit each: reading the request's locations and
// wildcards, the transfers on (folder descriptor, name) pairs, the trash, and the planning that
// checks a whole request before anything changes. All return 0 or an errno value.
#pragma once

#include "qelPlatformShell.h"
#include "internal/qelPlatformFolderWalk.h"

#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace shell
{
using internal::Descriptor;
using internal::listFolder;
using internal::openFolderEntry;
using internal::openFolderPath;
using internal::removeEntry;
using internal::sameItem;
using internal::statEntry;

inline bool isFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode);
}

// --- Locations and wildcards (qelPlatformShellInput.cpp)

// A native path split into its folder and last name.
struct Location
{
    std::string folder;
    std::string name;
};

struct Source
{
    Location where;
    struct stat info
    {
    };
};

// One listed source: its items after wildcard expansion.
struct SourceGroup
{
    bool wildcard = false;
    std::vector<Source> items;
};

std::vector<std::string> parseList(const char* list);
int toNative(const std::string& libraryPath, std::string& nativePath);
std::string withoutTrailingSeparators(std::string path);
// The root, "." and ".." name no item that could be copied, moved or deleted as such.
int toLocation(const std::string& nativePath, Location& location);
int expandSource(const std::string& libraryPath, SourceGroup& group);
// realpath; empty when it fails.
std::string canonicalPath(const std::string& path);
std::string parentOf(const std::string& canonical);
// True when the canonical folder path is the item itself or lies inside it.
bool isWithin(const std::string& canonicalFolder, const struct stat& item);
// The canonical form of a folder that may still have to be made.
int canonicalFolder(const std::string& folder, std::string& canonical, bool& exists);
// mkdir -p; the folders made get the given mode.
int makeFolders(const std::string& path, mode_t mode);

// --- Transfers (qelPlatformShellTransfers.cpp); links are never followed.

// Folders a request has made. A copy never descends into one, so a tree changed since it was
// checked cannot make a copy chase its own output.
typedef std::set<std::pair<dev_t, ino_t>> MadeFolders;

int renameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool folder);
int writeAll(int descriptor, const char* data, size_t size);
// On failure both take back what they made (a merge: what they added; replaced files stay
// replaced); a move across file systems deletes the source only after a whole copy.
int copyEntry(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
              MadeFolders& made);
int moveEntry(int fromFolder, const std::string& from, int toFolder, const std::string& to, bool replace,
              MadeFolders& made);
// Permanent deletion; an entry already gone counts as deleted.
int deleteEntry(int folder, const std::string& name);
// Before a merge changes anything: every clash below must be a like-for-like replacement.
int checkMerge(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// --- Trash (qelPlatformShellTrash.cpp)

int trashFolder(std::string& path);
// The device the trash is (or will be, once created) on.
int trashDevice(const std::string& trash, dev_t& device);
int moveToTrash(const Source& item, const std::string& trash);

// --- Planning and running (qelPlatformShellPlan.cpp)

struct Transfer
{
    Source source;
    std::string container; // native folder the item goes into
    bool createContainer = false;
    std::string name; // its name there
    bool targetExists = false;
};

int planTransfers(const FileOperation& operation, const std::vector<SourceGroup>& groups,
                  const std::vector<std::string>& targets, std::vector<Transfer>& plan);
int runTransfers(const FileOperation& operation, const std::vector<Transfer>& plan);
int runDeletes(const FileOperation& operation, const std::vector<SourceGroup>& groups, const std::string& trash);
} // namespace shell
} // namespace platform
} // namespace QELLIB
