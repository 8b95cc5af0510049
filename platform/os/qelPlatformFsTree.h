#pragma once
// Folder trees walked from open folder descriptors, for every operation that takes a whole tree:
// recursive listings and sizes, and the copies and deletions of qelFiles and of the shell
// stand-in. A path is translated once, at the root; every entry below is reached by name from
// its folder's descriptor.
//
// Where Linux and Windows differ (and what the walk keeps of the folder search, qelPlatformFsItems.h):
// - Depth first, pre-order: each folder's entries in byte order, each name once; "." and ".."
//   first when asked for (never in the file system's root). A Linux name holding '\' is left out.
// - Links are never followed and never entered: a link to a folder is reported (with the
//   DIRECTORY bit, as a search reports it) but never walked into, and a link swapped in for a
//   folder during the walk fails to open instead of being followed. Only the root's own last
//   link is followed, as a search of that folder would.
// - What is read of an entry: its kind from the folder itself (d_type, or lstat where the file
//   system gives none) and, for a link, whether it leads to a folder. The read-only bit, the size
//   and the identity need one lstat per entry: asked for with TREE_STATUS.
// - A folder that cannot be opened or read is reported to the visitor (failed), which decides
//   whether the walk goes on; an entry gone since its folder was read is left out.
// - Errors: 0 or an errno value from the walk; the public entry points set the last error.

#include "qelTypes.h"

#include <memory>
#include <string>

namespace QELLIB
{
namespace platform
{
namespace fs
{
enum class EntryKind : uint8
{
    File,   // a regular file
    Folder, // a folder, never a link to one
    Link,   // a symbolic link, whatever it leads to
    Other   // a device, pipe or socket
};

// What a walk reads beyond names and kinds.
constexpr uint32 TREE_STATUS = 0x1; // lstat each entry: read-only bit, size and identity
constexpr uint32 TREE_DOTS = 0x2;   // "." and ".." first in every folder walked

// An entry as the walk meets it; valid during the call only.
struct TreeEntry
{
    std::string name;     // the entry's own name
    std::string path;     // library path: the root's text and the names below it, joined by '\'
    std::string relative; // the names below the root joined by '\'
    uint32 depth = 0;     // 0 for the entries of the root itself
    EntryKind kind = EntryKind::Other;
    bool linkToFolder = false; // a link that leads to a folder
    uint32 attributes = 0;     // the bits getAttributes gives; READONLY only with TREE_STATUS
    uint64 size = 0;           // lstat size, 0 for folders (TREE_STATUS)
    uint64 device = 0;         // identity (TREE_STATUS)
    uint64 inode = 0;
    int folder = -1; // descriptor of the folder that holds the entry (the layer's own use)

    bool isDots() const { return name == "." || name == ".."; }
};

// What the walk does after a visit.
enum class TreeStep : uint8
{
    Enter, // walk into the entry when it is a folder (never a link, never "." or "..")
    Skip,  // go on with the next entry
    Stop   // end the walk
};

class QEL_API TreeVisitor
{
public:
    virtual ~TreeVisitor();
    // Once per entry, in walk order.
    virtual TreeStep visit(const TreeEntry& entry) = 0;
    // After the entries of a folder that was entered; folder is that folder's own entry, its
    // holding folder's descriptor still open. Enter and Skip go on.
    virtual TreeStep leave(const TreeEntry& folder);
    // A folder to enter could not be opened or read (error: an errno value). The default goes on
    // without it, as a search that finds nothing.
    virtual TreeStep failed(const TreeEntry& folder, int error);
};

class StdFile;

// The folders of one tree, each opened by name from the root and never through a link: the
// changes a copy or a deletion makes to the entries a walk met. An entry is named by its
// relative text (TreeEntry::relative); the folders of the last entry named stay open, so a
// sequence in walk order opens each folder about once. A link swapped in for a folder on the way
// fails the call (ELOOP or ENOTDIR) instead of being followed. Calls fail with the last error set.
class QEL_API TreeFolders
{
public:
    TreeFolders();
    ~TreeFolders();
    TreeFolders(const TreeFolders&) = delete;
    TreeFolders& operator=(const TreeFolders&) = delete;

    // The folder the library path root names, its last link followed.
    bool open(const char* root);
    // The folder that holds the item a library path names; name receives the item's own name,
    // trailing separators aside. Afterwards that name is the item's relative text.
    bool openParent(const char* path, std::string& name);

    // The item is there in any form (lstat), a dangling link included.
    bool exists(const std::string& relative);
    // unlinkat: anything but a folder; a link goes, never what it leads to.
    bool removeFile(const std::string& relative);
    // An empty folder, or a link (to a folder or not) itself.
    bool removeFolder(const std::string& relative);
    // A new folder, or one that is there already.
    bool makeFolder(const std::string& relative);
    // The identity of what the entry is or leads to.
    bool getIdentity(const std::string& relative, uint64& device, uint64& inode);
    // StdFile::open of the entry (same modes, shares and checks); a link in the entry's own place
    // is followed only with followLink (else ELOOP). A pipe never blocks the open.
    std::unique_ptr<StdFile> openFile(const std::string& relative, const char* mode, bool followLink);

private:
    friend class TakeBack; // takes back what a copy made through the root's descriptor

    // The root's descriptor, -1 when none is open.
    int rootFolder() const;

    struct Folders;
    std::unique_ptr<Folders> mFolders;
};

// Walks the folder that the library path root names. False with the last error set when the root
// cannot be opened or read (its last link followed); a walk the visitor stops still succeeds.
QEL_API bool walkTree(const char* root, uint32 reads, TreeVisitor& visitor);
} // namespace fs
} // namespace platform
} // namespace QELLIB
