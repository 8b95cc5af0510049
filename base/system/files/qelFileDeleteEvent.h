#pragma once
// A file deletion's progress: the path and the share overwritten so far (0.0 to 1.0).
// Published on the operation's stack: a notifier reads it during its onEvent call only.

#include "qelEvent.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelFileDeleteEvent : public qelEvent
{
public:
    qelFileDeleteEvent(); // empty path, progress 0.0
    qelFileDeleteEvent(const char* path, double progress);
    qelFileDeleteEvent(const qelFileDeleteEvent& other);
    qelFileDeleteEvent& operator=(const qelFileDeleteEvent& other);
    ~qelFileDeleteEvent() override;

    uint64 getType() const override; // qelEventTypes::FileDelete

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
