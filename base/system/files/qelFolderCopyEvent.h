#pragma once
// A folder copy's progress: source, target and the share of entries done so far (0.0 to 1.0).
// Published on the operation's stack: a notifier reads it during its onEvent call only.

#include "qelEvent.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelFolderCopyEvent : public qelEvent
{
public:
    qelFolderCopyEvent(); // empty paths, progress 0.0
    qelFolderCopyEvent(const char* sourcePath, const char* targetPath, double progress);
    qelFolderCopyEvent(const qelFolderCopyEvent& other);
    qelFolderCopyEvent& operator=(const qelFolderCopyEvent& other);
    ~qelFolderCopyEvent() override;

    uint64 getType() const override; // qelEventTypes::FolderCopy

    // Valid while the event is unchanged.
    const char* getSourcePath() const;
    const char* getTargetPath() const;
    double getProgress() const;
    void setSourcePath(const char* path);
    void setTargetPath(const char* path);
    void setProgress(double progress);

private:
    qelString mSourcePath;
    qelString mTargetPath;
    double mProgress;
};
} // namespace QELLIB
