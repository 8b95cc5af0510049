/*
 * Implements the four-part version: constructors, getters that hand out the numbers by reference,
 * a text form chosen by the flags, and an ordering on the numbers alone. toString starts from the
 * major number and appends each part whose flag is set. With Trim it then strips trailing ".0"
 * pairs. compare walks major, minor, patch and build in turn, and every comparison operator
 * reduces to the sign it returns. Assignment leaves mFlags untouched, so a version's text form
 * stays its own.
 */
#include "qelVersion.h"

#include "qelStringConverter.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelVersion::Flags, QEL_VERSION_FLAGS_ROWS)

qelVersion::qelVersion() : mMajor(0), mMinor(0), mPatch(0), mBuild(0), mFlags(Flags::None)
{
}

qelVersion::qelVersion(uint16 major, uint16 minor, uint16 patch, uint16 build)
    : mMajor(major), mMinor(minor), mPatch(patch), mBuild(build), mFlags(Flags::All)
{
}

qelVersion::qelVersion(uint16 major, uint16 minor, uint16 patch, uint16 build, const Flags& flags)
    : mMajor(major), mMinor(minor), mPatch(patch), mBuild(build), mFlags(flags)
{
}

qelVersion::qelVersion(const qelVersion& other)
    : mMajor(other.mMajor), mMinor(other.mMinor), mPatch(other.mPatch), mBuild(other.mBuild), mFlags(other.mFlags)
{
}

qelVersion::~qelVersion()
{
}

const qelVersion& qelVersion::operator=(const qelVersion& other)
{
    mMajor = other.mMajor;
    mMinor = other.mMinor;
    mPatch = other.mPatch;
    mBuild = other.mBuild;
    return *this;
}

const uint16& qelVersion::getMajor() const
{
    return mMajor;
}

// The writable reference lets a caller change the number in place without a setter; it stays valid
// as long as this object lives.
uint16& qelVersion::getMajor()
{
    return mMajor;
}

const uint16& qelVersion::getMinor() const
{
    return mMinor;
}

uint16& qelVersion::getMinor()
{
    return mMinor;
}

const uint16& qelVersion::getPatch() const
{
    return mPatch;
}

uint16& qelVersion::getPatch()
{
    return mPatch;
}

const uint16& qelVersion::getBuild() const
{
    return mBuild;
}

uint16& qelVersion::getBuild()
{
    return mBuild;
}

void qelVersion::setMajor(const uint16& major)
{
    mMajor = major;
}

void qelVersion::setMinor(const uint16& minor)
{
    mMinor = minor;
}

void qelVersion::setPatch(const uint16& patch)
{
    mPatch = patch;
}

void qelVersion::setBuild(const uint16& build)
{
    mBuild = build;
}

void qelVersion::set(const uint16& major, const uint16& minor, const uint16& patch, const uint16& build)
{
    // Copies first: the arguments may be references to this object's own numbers.
    const uint16 newMajor = major;
    const uint16 newMinor = minor;
    const uint16 newPatch = patch;
    const uint16 newBuild = build;
    mMajor = newMajor;
    mMinor = newMinor;
    mPatch = newPatch;
    mBuild = newBuild;
}

void qelVersion::setFlags(const Flags& flags)
{
    mFlags = flags;
}

const qelVersion::Flags& qelVersion::getFlags() const
{
    return mFlags;
}

qelString qelVersion::toString() const
{
    qelString text = qelStringConverter::toString(mMajor);
    // parts and partFlags pair by index: minor with Minor, patch with Patch, build with Build.
    const uint16 parts[] = {mMinor, mPatch, mBuild};
    const int partFlags[] = {Flags::Minor, Flags::Patch, Flags::Build};
    for (int i = 0; i < 3; ++i)
    {
        // Each flag here is a single bit, so each part is tested on its own; with flags None only
        // the major number is printed.
        if (mFlags.isFlagsEnabled(partFlags[i]))
        {
            text += '.';
            text += qelStringConverter::toString(parts[i]);
        }
    }
    if (mFlags.isFlagsEnabled(Flags::Trim))
    {
        // A number's text has no leading zeros, so a trailing ".0" is always a whole part 0.
        uint32 size = text.size();
        while (size >= 2 && text[size - 2] == '.' && text[size - 1] == '0')
        {
            size -= 2;
        }
        if (size != text.size())
        {
            // Erases only when something was trimmed: everything from the new size to the end.
            text.erase(size, text.size() - size);
        }
    }
    return text;
}

int qelVersion::compare(const qelVersion& other) const
{
    const uint16 own[] = {mMajor, mMinor, mPatch, mBuild};
    const uint16 others[] = {other.mMajor, other.mMinor, other.mPatch, other.mBuild};
    for (int i = 0; i < 4; ++i)
    {
        if (own[i] != others[i])
        {
            return own[i] < others[i] ? -1 : 1;
        }
    }
    return 0;
}

bool qelVersion::operator==(const qelVersion& other) const
{
    return compare(other) == 0;
}

bool qelVersion::operator!=(const qelVersion& other) const
{
    return compare(other) != 0;
}

bool qelVersion::operator<(const qelVersion& other) const
{
    return compare(other) < 0;
}

bool qelVersion::operator<=(const qelVersion& other) const
{
    return compare(other) <= 0;
}

bool qelVersion::operator>(const qelVersion& other) const
{
    return compare(other) > 0;
}

bool qelVersion::operator>=(const qelVersion& other) const
{
    return compare(other) >= 0;
}
} // namespace QELLIB
