/*
 * Keeps one drive's letter, volume name and kind as a plain copyable value, the name held in its
 * own qelString so the caller's buffer may change afterwards. The three comparison operators look
 * at the letter alone, which is what lets lists of drives find, erase and sort by letter.
 */
#include "qelDrive.h"

namespace QELLIB
{
qelDrive::qelDrive() : mLetter('A'), mName(), mType(qelDriveType::Unknown)
{
}

qelDrive::qelDrive(char letter, const char* name, qelDriveType type) : mLetter(letter), mName(name), mType(type)
{
}

qelDrive::qelDrive(const qelDrive& other) : mLetter(other.mLetter), mName(other.mName), mType(other.mType)
{
}

qelDrive& qelDrive::operator=(const qelDrive& other)
{
    mLetter = other.mLetter;
    mName = other.mName;
    mType = other.mType;
    return *this;
}

qelDrive::~qelDrive()
{
}

void qelDrive::setLetter(char letter)
{
    mLetter = letter;
}

void qelDrive::setName(const char* name)
{
    mName = name;
}

void qelDrive::setType(qelDriveType type)
{
    mType = type;
}

char qelDrive::getLetter() const
{
    return mLetter;
}

const char* qelDrive::getName() const
{
    return mName.c_str();
}

qelDriveType qelDrive::getType() const
{
    return mType;
}

bool qelDrive::operator<(const qelDrive& other) const
{
    // Casting both sides fixes the order whatever the signedness of plain char: '\x80' becomes
    // -128 and so sorts before 'A' (65).
    return static_cast<signed char>(mLetter) < static_cast<signed char>(other.mLetter);
}

bool qelDrive::operator==(const qelDrive& other) const
{
    return mLetter == other.mLetter;
}

bool qelDrive::operator!=(const qelDrive& other) const
{
    return mLetter != other.mLetter;
}
} // namespace QELLIB
