#pragma once
// A file copy's progress: source, target and the share copied so far (0.0 to 1.0).
// Published on the operation's stack: a notifier reads it during its onEvent call only.

#include "qelEvent.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelFileCopyEvent : public qelEvent
{
public:
    qelFileCopyEvent(); // empty paths, progress 0.0
    qelFileCopyEvent(const char* sourcePath, const char* targetPath, double progress);
    qelFileCopyEvent(const qelFileCopyEvent& other);
    qelFileCopyEvent& operator=(const qelFileCopyEvent& other);
    ~qelFileCopyEvent() override;

    uint64 getType() const override; // qelEventTypes::FileCopy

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
