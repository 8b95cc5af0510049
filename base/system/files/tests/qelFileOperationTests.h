#pragma once
// Shared by the file operation tests: a notifier that records every event as a value (type,
// paths, progress), so a whole sequence compares against a table, and a fixture that registers it
// in SetUp and unregisters it in TearDown, since the publisher is shared by the whole test
// program. Header-only: every .cpp in this folder is a test source.

#include "qelCancelActionEvent.h"
#include "qelEvent.h"
#include "qelEventNotifier.h"
#include "qelEventPublisher.h"
#include "qelEventTypes.h"
#include "qelFileCopyEvent.h"
#include "qelFileDeleteEvent.h"
#include "qelFolderCopyEvent.h"
#include "qelFolderDeleteEvent.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsHandle.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qeltest
{
struct Recorded
{
    QELLIB::uint64 type;
    std::string path; // the source of a copy
    std::string target;
    double progress;

    bool operator==(const Recorded& other) const
    {
        // Progress values are exact quotients, so they compare exactly.
        return type == other.type && path == other.path && target == other.target && progress == other.progress;
    }
};

inline void PrintTo(const Recorded& r, std::ostream* out)
{
    static const char* const names[] = {"FileCopy", "FolderCopy", "FileDelete", "FolderDelete", "HeartBeat", "Cancel"};
    *out << (r.type < 6 ? names[r.type] : "Other") << "(" << r.path;
    if (!r.target.empty())
    {
        *out << " -> " << r.target;
    }
    if (r.type != QELLIB::qelEventTypes::CancelAction)
    {
        *out << ", " << r.progress;
    }
    *out << ")";
}

using Recording = std::vector<Recorded>;

inline Recorded fileCopy(const std::string& source, const std::string& target, double progress)
{
    return {QELLIB::qelEventTypes::FileCopy, source, target, progress};
}

inline Recorded folderCopy(const std::string& source, const std::string& target, double progress)
{
    return {QELLIB::qelEventTypes::FolderCopy, source, target, progress};
}

inline Recorded fileDelete(const std::string& path, double progress)
{
    return {QELLIB::qelEventTypes::FileDelete, path, "", progress};
}

inline Recorded folderDelete(const std::string& path, double progress)
{
    return {QELLIB::qelEventTypes::FolderDelete, path, "", progress};
}

inline Recorded cancelEvent()
{
    return {QELLIB::qelEventTypes::CancelAction, "", "", 0.0};
}

inline Recorded record(QELLIB::qelEvent* event)
{
    using namespace QELLIB;
    const uint64 type = event->getType();
    switch (type)
    {
    case qelEventTypes::FileCopy:
    {
        qelFileCopyEvent* e = static_cast<qelFileCopyEvent*>(event);
        return fileCopy(e->getSourcePath(), e->getTargetPath(), e->getProgress());
    }
    case qelEventTypes::FolderCopy:
    {
        qelFolderCopyEvent* e = static_cast<qelFolderCopyEvent*>(event);
        return folderCopy(e->getSourcePath(), e->getTargetPath(), e->getProgress());
    }
    case qelEventTypes::FileDelete:
    {
        qelFileDeleteEvent* e = static_cast<qelFileDeleteEvent*>(event);
        return fileDelete(e->getPath(), e->getProgress());
    }
    case qelEventTypes::FolderDelete:
    {
        qelFolderDeleteEvent* e = static_cast<qelFolderDeleteEvent*>(event);
        return folderDelete(e->getPath(), e->getProgress());
    }
    default:
        return {type, "", "", 0.0};
    }
}

// Records every event, then runs its action (which may cancel or throw).
class RecordingNotifier : public QELLIB::qelEventNotifier
{
public:
    void onEvent(QELLIB::qelEvent* event) override
    {
        events.push_back(record(event));
        if (action)
        {
            action(event);
        }
    }

    Recording events;
    std::function<void(QELLIB::qelEvent*)> action;
};

inline bool isCancelEvent(QELLIB::qelEvent* event)
{
    return event->getType() == QELLIB::qelEventTypes::CancelAction;
}

// A temporary folder and a registered recorder.
class FileOperationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mDir.path().empty());
        QELLIB::qelEventPublisher::getInstance().registerNotifier(&mRecorder);
    }

    void TearDown() override { QELLIB::qelEventPublisher::getInstance().unregisterNotifier(&mRecorder); }

    std::string native(const std::string& name) const { return mDir.file(name); }

    // The library path ("C:\tmp\...") of a name in the temporary folder.
    std::string lib(const std::string& name) const { return QELLIB::platform::fs::toLibraryPath(mDir.file(name)); }

    std::string libRoot() const { return QELLIB::platform::fs::toLibraryPath(mDir.path()); }

    bool write(const std::string& name, const std::string& bytes) const { return writeFileBytes(native(name), bytes); }

    // The content, or "<missing>" when the file cannot be read.
    std::string read(const std::string& name) const
    {
        std::string bytes;
        return readFileBytes(native(name), bytes) ? bytes : "<missing>";
    }

    bool exists(const std::string& name) const
    {
        struct stat info;
        return lstat(native(name).c_str(), &info) == 0;
    }

    bool isFolder(const std::string& name) const
    {
        struct stat info;
        return lstat(native(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool makeFolder(const std::string& name) const { return mkdir(native(name).c_str(), 0777) == 0; }

    Recording& events() { return mRecorder.events; }

    // Cancels the cancel event at its n-th publication (1 for the first) counted over all of them.
    void cancelAt(int n)
    {
        mCancels = 0;
        mRecorder.action = [this, n](QELLIB::qelEvent* event) {
            if (isCancelEvent(event) && ++mCancels == n)
            {
                static_cast<QELLIB::qelCancelActionEvent*>(event)->cancelAction();
            }
        };
    }

    TempDir mDir;
    RecordingNotifier mRecorder;
    int mCancels = 0;
};

// Nobody else has the file open: an exclusive open through the share registry succeeds.
inline bool openedByNobody(const std::string& libraryPath)
{
    using namespace QELLIB::platform;
    Handle handle = fs::createFile(libraryPath.c_str(), fs::GENERIC_READ | fs::GENERIC_WRITE, 0, fs::OPEN_EXISTING);
    if (handle == 0)
    {
        return false;
    }
    closeHandle(handle);
    return true;
}

// Holds a file open through the share registry for the life of the object.
class HeldFile
{
public:
    HeldFile(const std::string& libraryPath, QELLIB::uint32 access, QELLIB::uint32 share)
        : mHandle(
              QELLIB::platform::fs::createFile(libraryPath.c_str(), access, share, QELLIB::platform::fs::OPEN_EXISTING))
    {
    }

    ~HeldFile()
    {
        if (mHandle != 0)
        {
            QELLIB::platform::closeHandle(mHandle);
        }
    }

    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return mHandle != 0; }

private:
    QELLIB::platform::Handle mHandle;
};
} // namespace qeltest
