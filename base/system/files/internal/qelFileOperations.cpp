#include "internal/qelFileOperations.h"

#include "qelCancelActionEvent.h"
#include "qelEventPublisher.h"
#include "qelFileCopyEvent.h"
#include "qelFileDeleteEvent.h"
#include "qelFolderCopyEvent.h"
#include "qelFolderDeleteEvent.h"
#include "qelMemoryBuffer.h"
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"
#include "qelPlatformFsTakeBack.h"
#include "qelPlatformFsTree.h"
#include "qelPlatformShell.h"
#include "qelPlatformThread.h"
#include "qelString.h"
#include "qelStringTokenizer.h"
#include "qelTimer.h"
#include "internal/qelFileQueries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace QELLIB
{
namespace internal
{
namespace
{
namespace fs = platform::fs;
using fs::StdFile;

constexpr uint32 LARGE_FILL_BLOCK = 102400;
constexpr uint32 SMALL_FILL_BLOCK = 1024;
// Copies and wipes move this much per step and publish at most one progress event per step.
constexpr uint32 TRANSFER_BLOCK = 10240;
// Between regular files the kernel moves this many steps per call; their events follow the call.
constexpr size_t COPY_CHUNK = size_t(TRANSFER_BLOCK) * 800;

void publish(qelEvent& event)
{
    qelEventPublisher::getInstance().publishEvent(&event);
}

// An in-between share done: published only while below 1.0, which comes once, at the end.
template <class Event>
void publishProgress(Event& event, uint64 done, uint64 total)
{
    const double progress = static_cast<double>(done) / static_cast<double>(total);
    if (progress < 1.0)
    {
        event.setProgress(progress);
        publish(event);
    }
}

// A trailing separator makes the system look through a link, so the test is on the name without
// it; bare receives that name.
bool isLink(const char* path, qelString& bare)
{
    bare = path;
    while (bare.size() > 1 && (bare[bare.size() - 1] == '\\' || bare[bare.size() - 1] == '/'))
    {
        bare.erase(bare.size() - 1);
    }
    const uint32 attributes = platform::fs::getAttributes(bare.c_str());
    return attributes != platform::fs::INVALID_ATTRIBUTES && (attributes & platform::fs::ATTRIBUTE_REPARSE_POINT) != 0;
}

// Spaces over the whole file and on to the disk. False when a block wrote nothing or the data did
// not reach the disk: the caller then keeps the file, since it was not overwritten.
bool overwrite(StdFile& file, qelFileDeleteEvent& event, qelCancelActionEvent& cancel)
{
    const sint64 length = file.getSize();
    if (length < 0)
    {
        return false;
    }
    const uint64 size = static_cast<uint64>(length);
    char block[TRANSFER_BLOCK];
    std::memset(block, ' ', sizeof block);
    qelTimer timer;
    timer.startTimer();
    double last = 0.0;
    uint64 written = 0;
    bool ok = true;
    while (written < size && !cancel.isCancel())
    {
        const size_t count = static_cast<size_t>(std::min<uint64>(size - written, TRANSFER_BLOCK));
        const size_t done = file.write(block, count);
        if (done == 0)
        {
            ok = false;
            break;
        }
        written += done;
        publishProgress(event, written, size);
        // The cancel question is asked again about once a second, not once a block.
        timer.stopTimer();
        if (timer.getTimer() > last + 1.0)
        {
            last = timer.getTimer();
            publish(cancel);
        }
    }
    if (ok)
    {
        ok = file.sync();
    }
    const bool closed = file.close();
    return ok && closed;
}

// The entries of a tree below its root, as a listing with the default criteria has them:
// everything but "." and "..", and every folder entered that is no link.
struct TreeItem
{
    std::string relative; // the names below the root joined by '\\'
    std::string path;     // the root's text joined with them
    bool folder = false;  // a folder, or a link to one
};

std::vector<TreeItem> listTree(const char* root)
{
    struct Collect : fs::TreeVisitor
    {
        std::vector<TreeItem> items;
        fs::TreeStep visit(const fs::TreeEntry& entry) override
        {
            items.push_back(
                TreeItem{entry.relative, entry.path, entry.kind == fs::EntryKind::Folder || entry.linkToFolder});
            return fs::TreeStep::Enter;
        }
    } collect;
    fs::walkTree(root, 0, collect);
    return std::move(collect.items);
}

// Byte order of the full paths: ascending puts every folder before its contents, descending
// every entry before the folder that holds it (a path inside a folder extends the folder's).
void sortByPath(std::vector<TreeItem>& items, bool ascending)
{
    std::sort(items.begin(), items.end(), [ascending](const TreeItem& a, const TreeItem& b) {
        return ascending ? a.relative < b.relative : b.relative < a.relative;
    });
}

// The file part of a deletion, whether of one file or inside a folder: its events, the cancel
// question, and the wipe. The entry is reached through folders, so a wipe never writes through a
// link, even one swapped in meanwhile: the link goes and what it leads to stays.
bool deleteFileIn(fs::TreeFolders& folders, const std::string& relative, const char* path, bool wipe)
{
    qelFileDeleteEvent event(path, 0.0);
    qelCancelActionEvent cancel;
    publish(event);
    publish(cancel);
    if (cancel.isCancel())
    {
        return false;
    }

    bool removed = false;
    if (!wipe)
    {
        removed = folders.removeFile(relative);
    }
    else
    {
        std::unique_ptr<StdFile> file = folders.openFile(relative, "r+b", false);
        if (file)
        {
            if (!overwrite(*file, event, cancel) || cancel.isCancel())
            {
                return false;
            }
            removed = folders.removeFile(relative);
        }
        else if (platform::getLastError() == ELOOP)
        {
            removed = folders.removeFile(relative); // a link, dangling or not
        }
    }

    event.setProgress(1.0);
    publish(event);
    // Whatever is still there, readable or not, was not deleted.
    return removed || !folders.exists(relative);
}

// Opening the target empties it, so a target that is the source's own file (under any name) is
// refused before that. Publishes the copy's events once both files are open; opened tells
// whether the target was opened (and so made, when it was not there).
bool copyOpened(std::unique_ptr<StdFile> in, fs::TreeFolders& targetFolder, const std::string& targetName,
                bool followTarget, const char* source, const char* target, bool& opened)
{
    opened = false;
    uint64 sourceDevice = 0;
    uint64 sourceInode = 0;
    uint64 targetDevice = 0;
    uint64 targetInode = 0;
    if (!in || !in->getIdentity(sourceDevice, sourceInode))
    {
        return false;
    }
    if (targetFolder.getIdentity(targetName, targetDevice, targetInode) && targetDevice == sourceDevice &&
        targetInode == sourceInode)
    {
        return false;
    }
    std::unique_ptr<StdFile> out = targetFolder.openFile(targetName, "wb", followTarget);
    if (!out)
    {
        return false;
    }
    opened = true;

    qelFileCopyEvent event(source, target, 0.0);
    publish(event);
    const sint64 length = in->getSize();
    const uint64 size = length > 0 ? static_cast<uint64>(length) : 0;
    // A chunk holds whole steps, so the steps and their events are those of a copy step by step.
    // Only a regular target can be cut back should a notifier throw in the middle of a chunk.
    const size_t chunk = in->isRegularFile() && out->isRegularFile() ? COPY_CHUNK : TRANSFER_BLOCK;
    uint64 copied = 0;
    uint64 written = 0;
    bool ok = true;
    try
    {
        while (!in->eof())
        {
            // Inside the kernel where the files allow it, through memory where not.
            const size_t count = in->copyTo(*out, chunk);
            if (count == 0)
            {
                // Nothing moved before the end of the file is a read or write error.
                ok = in->eof() && !out->error();
                break;
            }
            written += count;
            while (copied < written)
            {
                copied += std::min<uint64>(written - copied, TRANSFER_BLOCK);
                if (size > 0)
                {
                    publishProgress(event, copied, size);
                }
            }
            if (count < chunk && !in->eof())
            {
                ok = false; // a short chunk that is not the end failed on one side
                break;
            }
        }
    }
    catch (...)
    {
        // The target ends where the step that was being reported ended, as if copied step by step.
        if (written > copied)
        {
            platform::thread::ForcedEndHeldOff heldOff; // the truncation writes what is buffered first
            out->truncate(static_cast<sint64>(copied));
        }
        throw;
    }
    const bool closed = out->close();
    in->close();
    if (!ok || !closed)
    {
        return false;
    }
    event.setProgress(1.0);
    publish(event);
    return true;
}

// Whether the entry is there, the thread's last error left as it was.
bool entryExists(fs::TreeFolders& folders, const std::string& relative)
{
    const uint32 error = platform::getLastError();
    const bool exists = folders.exists(relative);
    platform::setLastError(error);
    return exists;
}

// Takes back the one entry a failed copy made in the folder; the copy's error stays the last error.
void takeBackEntry(fs::TreeFolders& folder, const std::string& name)
{
    fs::TakeBack made;
    made.add(name);
    made.undo(folder);
}

// The last name of a path, as splitting it at its backslashes gives it.
std::string lastName(const char* path)
{
    std::string text(path);
    while (!text.empty() && text.back() == '\\')
    {
        text.pop_back();
    }
    const size_t separator = text.rfind('\\');
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

// The paths, each followed by a NUL, and one more NUL at the end.
bool toPathList(const qelListString& paths, qelMemoryBuffer& list)
{
    uint64 total = 1;
    for (uint32 i = 0; i < paths.size(); ++i)
    {
        total += qelString::size(paths[i].c_str()) + 1;
    }
    if (total > MAX_UINT32 || !list.allocate(static_cast<uint32>(total)))
    {
        return false;
    }
    uint8* out = list.getBuffer();
    for (uint32 i = 0; i < paths.size(); ++i)
    {
        const uint32 length = qelString::size(paths[i].c_str());
        std::memcpy(out, paths[i].c_str(), length);
        out += length;
        *out++ = 0;
    }
    *out = 0;
    return true;
}

bool listsFit(const qelFileOperationType& type, const qelListString& sources, const qelListString* targets)
{
    switch (type.getValue())
    {
    case qelFileOperationType::Copy:
    case qelFileOperationType::Move:
        return !sources.empty() && targets != nullptr && targets->size() == 1;
    case qelFileOperationType::Delete:
        return targets == nullptr;
    case qelFileOperationType::Rename:
        return !sources.empty() && targets != nullptr && targets->size() == sources.size();
    default:
        return false;
    }
}
} // namespace

bool FileOperations::createFile(const char* path, uint32 size)
{
    if (fileExists(path))
    {
        return false;
    }
    // Exclusive: a file that exists but could not be read above must not be emptied here.
    std::unique_ptr<StdFile> file = StdFile::open(path, "wbx");
    if (!file)
    {
        return false;
    }
    static const char zeros[LARGE_FILL_BLOCK] = {};
    uint32 remaining = size;
    bool ok = true;
    while (ok && remaining >= LARGE_FILL_BLOCK)
    {
        ok = file->write(zeros, LARGE_FILL_BLOCK) == LARGE_FILL_BLOCK;
        remaining -= LARGE_FILL_BLOCK;
    }
    while (ok && remaining >= SMALL_FILL_BLOCK)
    {
        ok = file->write(zeros, SMALL_FILL_BLOCK) == SMALL_FILL_BLOCK;
        remaining -= SMALL_FILL_BLOCK;
    }
    while (ok && remaining > 0)
    {
        ok = file->write(zeros, 1) == 1;
        --remaining;
    }
    file->close();
    return fileSize(path) == size;
}

bool FileOperations::createFolder(const char* path)
{
    if (folderExists(path))
    {
        return true;
    }
    qelStringTokenizer tokenizer(path != nullptr ? path : "", "\\");
    qelListString pieces;
    while (tokenizer.hasMoreTokens())
    {
        pieces.add(tokenizer.nextToken());
    }
    // Every parent keeps the path's leading separators: "\\data\\x" has the parent "\\data" at the
    // root, not "data" in the current folder.
    qelString parent;
    for (const char* p = path; p != nullptr && *p == '\\'; ++p)
    {
        parent += '\\';
    }
    for (uint32 k = 0; k + 1 < pieces.size(); ++k)
    {
        if (k > 0)
        {
            parent += '\\';
        }
        parent += pieces[k];
        // Existing parents and drive names fail here, harmlessly.
        fs::makeFolder(parent.c_str());
    }
    return fs::makeFolder(path) || folderExists(path);
}

bool FileOperations::deleteFile(const char* path, bool wipe)
{
    fs::TreeFolders folder;
    std::string name;
    if (!folder.openParent(path, name))
    {
        name.clear(); // every step then fails as on a file that is not there
    }
    return deleteFileIn(folder, name, path, wipe);
}

bool FileOperations::deleteFolder(const char* path, bool wipe)
{
    if (!folderExists(path))
    {
        return true;
    }
    qelString bare;
    const bool link = isLink(path, bare);
    // A link to a folder is removed as if it were an empty folder; what it points to stays.
    std::vector<TreeItem> entries;
    fs::TreeFolders folders;
    if (!link)
    {
        entries = listTree(path);
        folders.open(path);
    }
    qelCancelActionEvent cancel;
    publish(cancel);
    if (cancel.isCancel())
    {
        return false;
    }
    sortByPath(entries, false);
    publish(cancel);
    if (cancel.isCancel())
    {
        return false;
    }

    // The folder itself comes last.
    const uint32 count = static_cast<uint32>(entries.size()) + 1;
    uint32 done = 0;
    bool failed = false;
    qelFolderDeleteEvent event(path, 0.0);
    publish(event);
    for (uint32 i = 0; i < count && !cancel.isCancel(); ++i)
    {
        const bool root = i + 1 == count;
        const char* entry = root ? (link ? bare.c_str() : path) : entries[i].path.c_str();
        // What opens for reading is deleted as a file, anything else as a folder.
        std::unique_ptr<StdFile> probe = root ? nullptr : folders.openFile(entries[i].relative, "rb", true);
        if (probe)
        {
            probe.reset();
            publish(cancel);
            deleteFileIn(folders, entries[i].relative, entry, wipe);
        }
        else
        {
            qelFolderDeleteEvent folder(entry, 0.0);
            publish(folder);
            if (!(root ? fs::removeFolder(entry) : folders.removeFolder(entries[i].relative)))
            {
                failed = true;
            }
            folder.setProgress(1.0);
            publish(folder);
        }
        ++done;
        publishProgress(event, done, count);
    }
    if (cancel.isCancel())
    {
        return false;
    }
    event.setProgress(1.0);
    publish(event);
    return !(failed && folderExists(path));
}

bool FileOperations::copyFile(const char* source, const char* target)
{
    fs::TreeFolders folder;
    std::string name;
    std::unique_ptr<StdFile> in = StdFile::open(source, "rb");
    // The target's name is followed as the path gives it, a link included, as fopen does.
    if (!in || !folder.openParent(target, name))
    {
        return false;
    }
    // A target this copy made goes again when the copy fails, so no part of it stays. A file that
    // was there was emptied by the open and keeps what was written; a link stays a link.
    const bool existed = entryExists(folder, name);
    bool opened = false;
    if (copyOpened(std::move(in), folder, name, true, source, target, opened))
    {
        return true;
    }
    if (opened && !existed)
    {
        takeBackEntry(folder, name);
    }
    return false;
}

bool FileOperations::copyFolder(const char* source, const char* target)
{
    if (!folderExists(source) || !folderExists(target))
    {
        return false;
    }
    bool ok = true;
    std::vector<TreeItem> entries = listTree(source);
    sortByPath(entries, true);

    std::string root;
    joinPath(target, lastName(source).c_str(), root);
    // A failed copy takes back what it made: the whole root when it made that, else the entries it
    // added to the folder it merged into. Files it overwrote there stay overwritten.
    fs::TreeFolders holder;
    std::string rootName;
    const bool merge = holder.openParent(root.c_str(), rootName) && entryExists(holder, rootName);
    if (!createFolder(root.c_str()))
    {
        ok = false;
    }
    const bool madeRoot = ok && !merge;
    fs::TakeBack made;
    fs::TreeFolders from;
    fs::TreeFolders to;
    from.open(source);
    to.open(root.c_str());

    const uint32 count = static_cast<uint32>(entries.size());
    const size_t prefix = std::strlen(source);
    uint32 done = 0;
    std::string destination;
    qelFolderCopyEvent event(source, target, 0.0);
    publish(event);
    for (const TreeItem& entry : entries)
    {
        // The rest keeps its leading separator, as the entry's text has it after the source's.
        joinPath(root.c_str(), entry.path.c_str() + prefix, destination);
        // Whatever is not a folder goes to the file copy, so an entry that cannot be read fails
        // the copy. A link to a file gives the file; the copy never writes through a link.
        if (!entry.folder)
        {
            if (ok)
            {
                const bool existed = merge && entryExists(to, entry.relative);
                bool opened = false;
                ok = copyOpened(from.openFile(entry.relative, "rb", true), to, entry.relative, false,
                                entry.path.c_str(), destination.c_str(), opened);
                if (merge && opened && !existed)
                {
                    made.add(entry.relative);
                }
            }
        }
        else
        {
            qelFolderCopyEvent folder(entry.path.c_str(), destination.c_str(), 0.0);
            publish(folder);
            if (ok)
            {
                const bool existed = merge && entryExists(to, entry.relative);
                ok = to.makeFolder(entry.relative);
                if (merge && ok && !existed)
                {
                    made.add(entry.relative);
                }
            }
            folder.setProgress(1.0);
            publish(folder);
        }
        ++done;
        publishProgress(event, done, count);
    }
    if (!ok && madeRoot)
    {
        takeBackEntry(holder, rootName);
    }
    else if (!ok)
    {
        made.undo(to);
    }
    event.setProgress(1.0);
    publish(event);
    return ok;
}

bool FileOperations::rename(const char* from, const char* to)
{
    return platform::fs::renameItem(from, to);
}

bool FileOperations::processFilesOperation(const qelFileOperationType& type, const qelListString& sources,
                                           const qelListString* targets, const qelFileOperationFlag& flags)
{
    if (!listsFit(type, sources, targets))
    {
        return false;
    }
    platform::shell::FileOperation operation;
    switch (type.getValue())
    {
    case qelFileOperationType::Copy:
        operation.function = platform::shell::FO_COPY;
        break;
    case qelFileOperationType::Move:
        operation.function = platform::shell::FO_MOVE;
        break;
    case qelFileOperationType::Delete:
        operation.function = platform::shell::FO_DELETE;
        break;
    default:
        if (sources.size() > 1)
        {
            operation.function = platform::shell::FO_MOVE;
            operation.flags |= platform::shell::FOF_MULTIDESTFILES;
        }
        else
        {
            operation.function = platform::shell::FO_RENAME;
        }
        break;
    }
    // The values are tested as bit masks: Recycle (3) holds ShowErrors and ShowConfirmation, and
    // every value holds DisplayProgress (0), so the operation is never silent.
    if (flags.isFlagsEnabled(qelFileOperationFlag::Recycle))
    {
        operation.flags |= platform::shell::FOF_ALLOWUNDO;
    }
    if (!flags.isFlagsEnabled(qelFileOperationFlag::ShowErrors))
    {
        operation.flags |= platform::shell::FOF_NOERRORUI;
    }
    if (!flags.isFlagsEnabled(qelFileOperationFlag::ShowConfirmation))
    {
        operation.flags |= platform::shell::FOF_NOCONFIRMATION;
    }
    if (!flags.isFlagsEnabled(qelFileOperationFlag::DisplayProgress))
    {
        operation.flags |= platform::shell::FOF_SILENT;
    }

    qelMemoryBuffer from;
    qelMemoryBuffer to;
    if (!toPathList(sources, from) || (targets != nullptr && !toPathList(*targets, to)))
    {
        return false;
    }
    operation.from = reinterpret_cast<const char*>(from.getBuffer());
    operation.to = targets != nullptr ? reinterpret_cast<const char*>(to.getBuffer()) : nullptr;
    return platform::shell::fileOperation(operation) == 0 && !operation.anyOperationsAborted;
}
} // namespace internal
} // namespace QELLIB
