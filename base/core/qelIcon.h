#pragma once
// A reference to an icon inside a container file: the file's path and the icon's position in it.
// The path is only stored, never opened or checked; any text is accepted, also the empty one.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelIcon
{
public:
    // A null path is the empty path.
    qelIcon(const char* path, uint16 index);
    qelIcon(const char* path); // index 0
    qelIcon(const qelIcon& other);
    virtual ~qelIcon();
    qelIcon& operator=(const qelIcon& other);

    virtual const char* getFileContainer() const;
    virtual uint16 getIndex() const;

    // Equal: the same index and an equal path. Ordered by path (qelString's byte order), then by
    // index.
    bool operator==(const qelIcon& other) const;
    bool operator!=(const qelIcon& other) const;
    bool operator<(const qelIcon& other) const;
    bool operator<=(const qelIcon& other) const;
    bool operator>(const qelIcon& other) const;
    bool operator>=(const qelIcon& other) const;

    // The empty path with index 0. Built while qelBase loads, so other libraries and programs may
    // read it from their own static initialisers; static initialisers inside qelBase must not (the
    // order across its source files is unspecified).
    static const qelIcon NullIcon;

private:
    qelString mPath;
    uint16 mIndex;
};
} // namespace QELLIB
