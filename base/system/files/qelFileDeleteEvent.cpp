/*
 * Holds the path as a qelString member and the progress as a double; getType returns the
 * FileDelete tag from qelEventTypes, and getPath returns a pointer into the member's storage.
 */
#include "qelFileDeleteEvent.h"

#include "qelEventTypes.h"

namespace QELLIB
{
qelFileDeleteEvent::qelFileDeleteEvent() : qelEvent(), mPath(), mProgress(0.0)
{
}

qelFileDeleteEvent::qelFileDeleteEvent(const char* path, double progress) : qelEvent(), mPath(path), mProgress(progress)
{
}

qelFileDeleteEvent::qelFileDeleteEvent(const qelFileDeleteEvent& other)
    : qelEvent(other), mPath(other.mPath), mProgress(other.mProgress)
{
}

qelFileDeleteEvent& qelFileDeleteEvent::operator=(const qelFileDeleteEvent& other)
{
    // Base part first, then the two fields, in the copy constructor's order.
    qelEvent::operator=(other);
    mPath = other.mPath;
    mProgress = other.mProgress;
    return *this;
}

qelFileDeleteEvent::~qelFileDeleteEvent()
{
}

uint64 qelFileDeleteEvent::getType() const
{
    return qelEventTypes::FileDelete;
}

const char* qelFileDeleteEvent::getPath() const
{
    return mPath.c_str();
}

double qelFileDeleteEvent::getProgress() const
{
    return mProgress;
}

void qelFileDeleteEvent::setPath(const char* path)
{
    mPath = path;
}

void qelFileDeleteEvent::setProgress(double progress)
{
    // Stored as given: nothing holds it to the range 0.0 to 1.0.
    mProgress = progress;
}
} // namespace QELLIB
