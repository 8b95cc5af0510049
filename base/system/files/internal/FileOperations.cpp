#include "FileOperations.h"

#include "qelCancelActionEvent.h"
#include "qelDefaultComparator.h"
#include "qelEventPublisher.h"
#include "qelFileAttributes.h"
#include "qelFileCopyEvent.h"
#include "qelFileCriteriaDefault.h"
#include "qelFileDeleteEvent.h"
#include "qelFiles.h"
#include "qelFolderCopyEvent.h"
#include "qelFolderDeleteEvent.h"
#include "qelMemoryBuffer.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"
#include "qelPlatformShell.h"
#include "qelReverseComparator.h"
#include "qelString.h"
#include "qelTimer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace QELLIB
{
namespace internal
{
namespace
{
using platform::fs::StdFile;

constexpr uint32 LARGE_FILL_BLOCK = 102400;
constexpr uint32 SMALL_FILL_BLOCK = 1024;
// Copies and wipes move this much per step and publish at most one progress event per step.
constexpr uint32 TRANSFER_BLOCK = 10240;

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

// Present in any form: a file that cannot be read, a folder, a dangling link.
bool itemExists(const char* path)
{
    return platform::fs::getAttributes(path) != platform::fs::INVALID_ATTRIBUTES;
}

bool isFolder(const char* path)
{
    const uint32 attributes = platform::fs::getAttributes(path);
    return attributes != platform::fs::INVALID_ATTRIBUTES && (attributes & platform::fs::ATTRIBUTE_DIRECTORY) != 0;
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

enum class Opened
{
    Item,    // the item the path names itself
    Other,   // what a link there leads to
    Unknown  // the identities could not be read
};

Opened whatWasOpened(StdFile& file, const char* path)
{
    uint64 openedDevice = 0, openedInode = 0, itemDevice = 0, itemInode = 0;
    if (!file.getIdentity(openedDevice, openedInode) || !platform::fs::getItemIdentity(path, itemDevice, itemInode))
    {
        return Opened::Unknown;
    }
    return openedDevice == itemDevice && openedInode == itemInode ? Opened::Item : Opened::Other;
}

// A read-only or hidden file gets a second try with its attributes cleared.
bool removeFile(const char* path)
{
    if (platform::fs::removeFile(path))
    {
        return true;
    }
    qelFiles::setFileAttributes(path, qelFileAttributes(qelFileAttributes::None));
    return platform::fs::removeFile(path);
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
    if (qelFiles::fileExists(path))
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
    return qelFiles::getFileSize(path) == size;
}

bool FileOperations::createFolder(const char* path)
{
    if (qelFiles::folderExists(path))
    {
        return true;
    }
    qelListString pieces;
    qelFiles::splitPaths(path, pieces);
    // Every parent keeps the path's leading separators: "\data\x" has the parent "\data" at the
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
        platform::fs::makeFolder(parent.c_str());
    }
    return platform::fs::makeFolder(path) || qelFiles::folderExists(path);
}

bool FileOperations::deleteFile(const char* path, bool wipe)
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
    qelString bare;
    if (!wipe)
    {
        removed = removeFile(path);
    }
    else
    {
        // A wipe overwrites the file itself, never what a link points to: the link just goes. The
        // test is made on the file opened, so a link put in place meanwhile is seen too.
        std::unique_ptr<StdFile> file = StdFile::open(path, "r+b");
        const Opened opened = file ? whatWasOpened(*file, path) : Opened::Unknown;
        if (opened == Opened::Other)
        {
            file.reset();
            removed = removeFile(path);
        }
        else if (opened == Opened::Item)
        {
            if (!overwrite(*file, event, cancel) || cancel.isCancel())
            {
                return false;
            }
            removed = removeFile(path);
        }
        else if (!file && isLink(path, bare))
        {
            removed = removeFile(path); // a dangling link, or one to what cannot be opened
        }
    }

    event.setProgress(1.0);
    publish(event);
    // Whatever is still there, readable or not, was not deleted.
    return removed || !itemExists(path);
}

bool FileOperations::deleteFolder(const char* path, bool wipe)
{
    if (!qelFiles::folderExists(path))
    {
        return true;
    }
    qelListString entries;
    qelString bare;
    const bool link = isLink(path, bare);
    // A link to a folder is removed as if it were an empty folder; what it points to stays.
    if (!link)
    {
        qelFileCriteriaDefault criteria;
        qelFiles::getFiles(path, entries, true, true, &criteria);
    }
    qelCancelActionEvent cancel;
    publish(cancel);
    if (cancel.isCancel())
    {
        return false;
    }

    entries.add(link ? bare : qelString(path));
    // A path inside a folder extends the folder's path, so descending order puts every entry
    // before the folder that holds it.
    qelDefaultComparator<qelString> ascending;
    qelReverseComparator descending(ascending);
    entries.sort(descending);
    publish(cancel);
    if (cancel.isCancel())
    {
        return false;
    }

    const uint32 count = entries.size();
    uint32 done = 0;
    bool failed = false;
    qelFolderDeleteEvent event(path, 0.0);
    publish(event);
    for (uint32 i = 0; i < count && !cancel.isCancel(); ++i)
    {
        const qelString& entry = entries[i];
        if (qelFiles::fileExists(entry.c_str()))
        {
            publish(cancel);
            deleteFile(entry.c_str(), wipe);
        }
        else
        {
            qelFolderDeleteEvent folder(entry.c_str(), 0.0);
            publish(folder);
            if (!platform::fs::removeFolder(entry.c_str()))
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
    return !(failed && qelFiles::folderExists(path));
}

bool FileOperations::copyFile(const char* source, const char* target)
{
    std::unique_ptr<StdFile> in = StdFile::open(source, "rb");
    if (!in)
    {
        return false;
    }
    // Opening the target empties it, so a target that is the source's own file (under any name)
    // is refused before that.
    uint64 sourceDevice = 0;
    uint64 sourceInode = 0;
    uint64 targetDevice = 0;
    uint64 targetInode = 0;
    if (!in->getIdentity(sourceDevice, sourceInode))
    {
        return false;
    }
    if (platform::fs::getIdentity(target, targetDevice, targetInode) && targetDevice == sourceDevice &&
        targetInode == sourceInode)
    {
        return false;
    }
    std::unique_ptr<StdFile> out = StdFile::open(target, "wb");
    if (!out)
    {
        return false;
    }

    qelFileCopyEvent event(source, target, 0.0);
    publish(event);
    const sint64 length = in->getSize();
    const uint64 size = length > 0 ? static_cast<uint64>(length) : 0;
    uint64 copied = 0;
    char block[TRANSFER_BLOCK];
    bool ok = true;
    while (!in->eof())
    {
        const size_t count = in->read(block, sizeof block);
        if (count == 0)
        {
            // Nothing read before the end of the file is a read error.
            ok = in->eof();
            break;
        }
        if (out->write(block, count) != count)
        {
            ok = false;
            break;
        }
        copied += count;
        if (size > 0)
        {
            publishProgress(event, copied, size);
        }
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

bool FileOperations::copyFolder(const char* source, const char* target)
{
    if (!qelFiles::folderExists(source) || !qelFiles::folderExists(target))
    {
        return false;
    }
    bool ok = true;
    qelListString entries;
    qelFileCriteriaDefault criteria;
    qelFiles::getFiles(source, entries, true, true, &criteria);
    // Ascending: every folder comes before its contents.
    qelDefaultComparator<qelString> ascending;
    entries.sort(ascending);

    qelListString pieces;
    qelFiles::splitPaths(source, pieces);
    const qelString root = qelFiles::concat(target, pieces.empty() ? "" : pieces[pieces.size() - 1].c_str());
    if (!createFolder(root.c_str()))
    {
        ok = false;
    }

    const uint32 count = entries.size();
    const uint32 prefix = qelString::size(source);
    uint32 done = 0;
    qelFolderCopyEvent event(source, target, 0.0);
    publish(event);
    for (uint32 i = 0; i < count; ++i)
    {
        const qelString& entry = entries[i];
        const qelString rest = entry.subString(prefix, entry.size());
        const qelString destination = qelFiles::concat(root.c_str(), rest.c_str());
        // Whatever is not a folder goes to copyFile, so an entry that cannot be read fails the copy.
        if (!isFolder(entry.c_str()))
        {
            if (ok)
            {
                ok = copyFile(entry.c_str(), destination.c_str());
            }
        }
        else
        {
            qelFolderCopyEvent folder(entry.c_str(), destination.c_str(), 0.0);
            publish(folder);
            if (ok)
            {
                ok = createFolder(destination.c_str());
            }
            folder.setProgress(1.0);
            publish(folder);
        }
        ++done;
        publishProgress(event, done, count);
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
