#pragma once
// A four-part version number, major.minor.patch.build, with flags that choose which parts its
// text shows.
//
// Assignment copies the four numbers only: the target keeps its own flags, so a version that
// prints in a chosen form keeps that form whatever it is assigned. The copy constructor copies
// the flags too. Comparisons look at the numbers alone.

#include "qelBaseEnum.h"
#include "qelString.h"
#include "qelTypes.h"

// Bits; a flag f is set when (value & f) == f. All holds every bit, Trim included.
#define QEL_VERSION_FLAGS_ROWS(ROW) \
    ROW(None, 0) \
    ROW(Minor, 1) \
    ROW(Patch, 2) \
    ROW(Build, 4) \
    ROW(Trim, 8) \
    ROW(All, 15)

namespace QELLIB
{
class QEL_API qelVersion
{
public:
    // Which parts the text shows after the major number, and Trim to drop trailing ".0" parts.
    QEL_ENUM_CLASS(QEL_API, Flags, QEL_VERSION_FLAGS_ROWS);

    qelVersion(); // 0.0.0.0, flags None
    // Flags All: trailing zero parts are dropped from the text (1.0.0.0 prints "1").
    qelVersion(uint16 major, uint16 minor, uint16 patch, uint16 build);
    qelVersion(uint16 major, uint16 minor, uint16 patch, uint16 build, const Flags& flags);
    qelVersion(const qelVersion& other); // the flags too
    virtual ~qelVersion();
    // The four numbers only; the flags stay this object's own.
    const qelVersion& operator=(const qelVersion& other);

    const uint16& getMajor() const;
    uint16& getMajor();
    const uint16& getMinor() const;
    uint16& getMinor();
    const uint16& getPatch() const;
    uint16& getPatch();
    const uint16& getBuild() const;
    uint16& getBuild();

    void setMajor(const uint16& major);
    void setMinor(const uint16& minor);
    void setPatch(const uint16& patch);
    void setBuild(const uint16& build);
    void set(const uint16& major, const uint16& minor, const uint16& patch, const uint16& build);

    void setFlags(const Flags& flags);
    const Flags& getFlags() const;

    // The major number, then "." and each part whose flag is set (each flag on its own, so Minor
    // and Build give major.minor.build); with Trim, every trailing ".0" is then cut.
    qelString toString() const;

    // On the numbers alone, major first; the first part that differs decides.
    bool operator==(const qelVersion& other) const;
    bool operator!=(const qelVersion& other) const;
    bool operator<(const qelVersion& other) const;
    bool operator<=(const qelVersion& other) const;
    bool operator>(const qelVersion& other) const;
    bool operator>=(const qelVersion& other) const;

private:
    // -1, 0 or 1 as this version's numbers order before, with or after other's.
    int compare(const qelVersion& other) const;

    uint16 mMajor;
    uint16 mMinor;
    uint16 mPatch;
    uint16 mBuild;
    Flags mFlags;
};
} // namespace QELLIB
