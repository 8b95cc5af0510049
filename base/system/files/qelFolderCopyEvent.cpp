/*
 * Holds one folder copy's source path, target path and progress as owned strings and a double, and
 * reports the type qelEventTypes::FolderCopy. The copy constructor and assignment carry the base
 * event's part first and then all three fields. The path getters hand out the stored strings' own
 * buffers, so a later setter or assignment replaces what they point into.
 */
#include "qelFolderCopyEvent.h"

#include "qelEventTypes.h"

namespace QELLIB
{
qelFolderCopyEvent::qelFolderCopyEvent() : qelEvent(), mSourcePath(), mTargetPath(), mProgress(0.0)
{
}

// The progress is stored as given; nothing here checks that it lies between 0.0 and 1.0, and the
// paths are copied into the event's own strings.
qelFolderCopyEvent::qelFolderCopyEvent(const char* sourcePath, const char* targetPath, double progress)
    : qelEvent(), mSourcePath(sourcePath), mTargetPath(targetPath), mProgress(progress)
{
}

qelFolderCopyEvent::qelFolderCopyEvent(const qelFolderCopyEvent& other)
    : qelEvent(other), mSourcePath(other.mSourcePath), mTargetPath(other.mTargetPath), mProgress(other.mProgress)
{
}

qelFolderCopyEvent& qelFolderCopyEvent::operator=(const qelFolderCopyEvent& other)
{
    // The base part is assigned before the fields, matching the order the copy constructor builds
    // them in.
    qelEvent::operator=(other);
    mSourcePath = other.mSourcePath;
    mTargetPath = other.mTargetPath;
    mProgress = other.mProgress;
    return *this;
}

qelFolderCopyEvent::~qelFolderCopyEvent()
{
}

uint64 qelFolderCopyEvent::getType() const
{
    return qelEventTypes::FolderCopy;
}

const char* qelFolderCopyEvent::getSourcePath() const
{
    return mSourcePath.c_str();
}

const char* qelFolderCopyEvent::getTargetPath() const
{
    return mTargetPath.c_str();
}

double qelFolderCopyEvent::getProgress() const
{
    return mProgress;
}

void qelFolderCopyEvent::setSourcePath(const char* path)
{
    mSourcePath = path;
}

void qelFolderCopyEvent::setTargetPath(const char* path)
{
    mTargetPath = path;
}

void qelFolderCopyEvent::setProgress(double progress)
{
    mProgress = progress;
}
} // namespace QELLIB
