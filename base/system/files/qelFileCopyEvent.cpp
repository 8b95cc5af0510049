/*
 * Stores the two paths as qelString members and the progress as a plain double; getType returns
 * the FileCopy tag from qelEventTypes, and each path getter returns a pointer into its member's
 * storage.
 */
#include "qelFileCopyEvent.h"

#include "qelEventTypes.h"

namespace QELLIB
{
qelFileCopyEvent::qelFileCopyEvent() : qelEvent(), mSourcePath(), mTargetPath(), mProgress(0.0)
{
}

qelFileCopyEvent::qelFileCopyEvent(const char* sourcePath, const char* targetPath, double progress)
    : qelEvent(), mSourcePath(sourcePath), mTargetPath(targetPath), mProgress(progress)
{
}

qelFileCopyEvent::qelFileCopyEvent(const qelFileCopyEvent& other)
    : qelEvent(other), mSourcePath(other.mSourcePath), mTargetPath(other.mTargetPath), mProgress(other.mProgress)
{
}

qelFileCopyEvent& qelFileCopyEvent::operator=(const qelFileCopyEvent& other)
{
    // Base part first, then the three fields, in the copy constructor's order.
    qelEvent::operator=(other);
    mSourcePath = other.mSourcePath;
    mTargetPath = other.mTargetPath;
    mProgress = other.mProgress;
    return *this;
}

qelFileCopyEvent::~qelFileCopyEvent()
{
}

uint64 qelFileCopyEvent::getType() const
{
    return qelEventTypes::FileCopy;
}

const char* qelFileCopyEvent::getSourcePath() const
{
    return mSourcePath.c_str();
}

const char* qelFileCopyEvent::getTargetPath() const
{
    return mTargetPath.c_str();
}

double qelFileCopyEvent::getProgress() const
{
    return mProgress;
}

void qelFileCopyEvent::setSourcePath(const char* path)
{
    mSourcePath = path;
}

void qelFileCopyEvent::setTargetPath(const char* path)
{
    mTargetPath = path;
}

void qelFileCopyEvent::setProgress(double progress)
{
    // Stored as given: nothing holds it to the range 0.0 to 1.0.
    mProgress = progress;
}
} // namespace QELLIB
