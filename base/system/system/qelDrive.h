#pragma once
// One logical drive: its letter, the volume name of its medium and its kind. A value type; drives are
// ordered and compared by letter alone (name and kind are ignored).

#include "qelDriveType.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelDrive
{
public:
    qelDrive(); // 'A', no name, Unknown
    qelDrive(char letter, const char* name, qelDriveType type);
    qelDrive(const qelDrive& other);
    qelDrive& operator=(const qelDrive& other);
    virtual ~qelDrive();

    virtual void setLetter(char letter);
    virtual void setName(const char* name); // null is the empty name
    virtual void setType(qelDriveType type);
    virtual char getLetter() const;
    // Valid until the name changes or the drive goes.
    virtual const char* getName() const;
    virtual qelDriveType getType() const;
    // Letters compared as signed characters.
    virtual bool operator<(const qelDrive& other) const;
    virtual bool operator==(const qelDrive& other) const;
    virtual bool operator!=(const qelDrive& other) const;

private:
    char mLetter;
    qelString mName;
    qelDriveType mType;
};
} // namespace QELLIB
