#pragma once
// A folder deletion's progress: the path and the share of entries done so far (0.0 to 1.0).
// Published on the operation's stack: a notifier reads it during its onEvent call only.

#include "qelEvent.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelFolderDeleteEvent : public qelEvent
{
public:
    qelFolderDeleteEvent(); // empty path, progress 0.0
    qelFolderDeleteEvent(const char* path, double progress);
    qelFolderDeleteEvent(const qelFolderDeleteEvent& other);
    qelFolderDeleteEvent& operator=(const qelFolderDeleteEvent& other);
    ~qelFolderDeleteEvent() override;

    uint64 getType() const override; // qelEventTypes::FolderDelete

    // Valid while the event is unchanged.
    const char* getPath() const;
    double getProgress() const;
    void setPath(const char* path);
    void setProgress(double progress);

private:
    qelString mPath;
    double mProgress;
};
} // namespace QELLIB
