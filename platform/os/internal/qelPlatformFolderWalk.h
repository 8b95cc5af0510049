// The descriptor-level pieces of the tree walk, shared by the tree unit and the shell stand-in:
// an owned descriptor, folders opened by name without following links, entries read from an open
// folder, and the walk itself from a folder already open. All return 0 or an errno value.
#pragma once

#include "qelPlatformFsTree.h"
#include "internal/qelPlatformDescriptors.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace internal
{
class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1) : mDescriptor(descriptor) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : mDescriptor(other.mDescriptor) { other.mDescriptor = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
        {
            reset(other.mDescriptor);
            other.mDescriptor = -1;
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return mDescriptor; }
    bool valid() const { return mDescriptor >= 0; }
    // Closes the one held (never retried: Linux has released it whatever close says), a forced
    // end held off: the destructor and the move are noexcept.
    void reset(int descriptor = -1)
    {
        if (mDescriptor >= 0)
        {
            closeDescriptor(mDescriptor);
        }
        mDescriptor = descriptor;
    }
    // close() with its result, for files whose last data must have arrived.
    int close();

private:
    int mDescriptor;
};

// A folder entry as readdir gives it: the name and the kind the folder records (d_type).
struct FolderEntry
{
    std::string name;
    unsigned char type = 0;
};

inline bool sameItem(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// lstat relative to a folder.
int statEntry(int folder, const std::string& name, struct stat& info);
// A folder to name entries in (*at calls); the path's links are followed.
int openFolderPath(const std::string& nativePath, Descriptor& folder);
// A folder to read, by path; the path's links are followed.
int openReadableFolder(const std::string& nativePath, Descriptor& folder);
// A folder entry opened for reading; a link is never followed (ELOOP or ENOTDIR).
int openFolderEntry(int parent, const std::string& name, Descriptor& folder);
// A folder entry to name entries in (*at calls), readable or not; a link is never followed.
int openFolderPathEntry(int parent, const std::string& name, Descriptor& folder);
// The entries of an open folder without "." and "..", in byte order, each name once.
int readFolder(int folder, std::vector<FolderEntry>& entries);
// readFolder's names only.
int listFolder(int folder, std::vector<std::string>& names);

// unlinkat of anything but a folder (EISDIR); status is the item's lstat. Errors as Windows gives them.
int removeFileItem(int folder, const char* name, const struct stat& status);
// rmdir of an empty folder, or unlinkat of a link itself, never what it leads to (ENOTDIR for others).
int removeFolderItem(int folder, const char* name, const struct stat& status);

// Takes away an entry with all it holds; one already gone counts as removed. madeByCaller: the
// caller made every folder in it, so read-only ones are opened up to be emptied (a copied
// read-only folder is made so only at its end); else a read-only folder stops the removal.
int removeEntry(int folder, const std::string& name, bool madeByCaller);

// Walks the open folder (not closed here). base gives the root's path and relative texts
// (entries join them with '\'; an empty text joins nothing).
int walkFolder(int folder, const fs::TreeEntry& base, uint32 reads, fs::TreeVisitor& visitor);
} // namespace internal
} // namespace platform
} // namespace QELLIB
