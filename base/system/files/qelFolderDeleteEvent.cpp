/*
 * Holds one folder deletion's path and progress as an owned string and a double, and reports the
 * type qelEventTypes::FolderDelete. Copying and assignment carry the base event's part and then
 * both fields, and getPath hands out the stored string's own buffer.
 */
#include "qelFolderDeleteEvent.h"

#include "qelEventTypes.h"

namespace QELLIB
{
qelFolderDeleteEvent::qelFolderDeleteEvent() : qelEvent(), mPath(), mProgress(0.0)
{
}

// The progress is stored as given, with no check that it lies between 0.0 and 1.0; the path is
// copied into the event's own string.
qelFolderDeleteEvent::qelFolderDeleteEvent(const char* path, double progress)
    : qelEvent(), mPath(path), mProgress(progress)
{
}

qelFolderDeleteEvent::qelFolderDeleteEvent(const qelFolderDeleteEvent& other)
    : qelEvent(other), mPath(other.mPath), mProgress(other.mProgress)
{
}

qelFolderDeleteEvent& qelFolderDeleteEvent::operator=(const qelFolderDeleteEvent& other)
{
    qelEvent::operator=(other);
    mPath = other.mPath;
    mProgress = other.mProgress;
    return *this;
}

qelFolderDeleteEvent::~qelFolderDeleteEvent()
{
}

uint64 qelFolderDeleteEvent::getType() const
{
    return qelEventTypes::FolderDelete;
}

const char* qelFolderDeleteEvent::getPath() const
{
    return mPath.c_str();
}

double qelFolderDeleteEvent::getProgress() const
{
    return mProgress;
}

void qelFolderDeleteEvent::setPath(const char* path)
{
    mPath = path;
}

void qelFolderDeleteEvent::setProgress(double progress)
{
    mProgress = progress;
}
} // namespace QELLIB
