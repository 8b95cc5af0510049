/*
 * Holds an error number, a description and a source location, keeping each text in its own
 * qelString member. The constructors start the number at 0 and fill the number and description
 * through the protected setters, while the source file and line go straight into the initializer
 * list. Copying and assignment copy all four fields member by member and bypass the setters.
 */
#include "qelException.h"

namespace QELLIB
{
// The constructors store the number and the description through the setters; while this object
// is being built, those calls reach this class's setters, never a derived class's.
qelException::qelException(const char* description) : mErrorNumber(0), mLineNumber(0)
{
    setDescription(description);
}

qelException::qelException(const char* description, const char* sourceFile, uint32 line)
    : mErrorNumber(0), mSourceFile(sourceFile), mLineNumber(line)
{
    setDescription(description);
}

// mErrorNumber gets 0 here so the field holds a defined value before setErrorNumber assigns the
// real one.
qelException::qelException(uint32 errorNumber, const char* description) : mErrorNumber(0), mLineNumber(0)
{
    setErrorNumber(errorNumber);
    setDescription(description);
}

qelException::qelException(uint32 errorNumber, const char* description, const char* sourceFile, uint32 line)
    : mErrorNumber(0), mSourceFile(sourceFile), mLineNumber(line)
{
    setErrorNumber(errorNumber);
    setDescription(description);
}

// Copies the fields directly, so a derived class's setters play no part in a copy.
qelException::qelException(const qelException& other)
    : mErrorNumber(other.mErrorNumber), mDescription(other.mDescription), mSourceFile(other.mSourceFile),
      mLineNumber(other.mLineNumber)
{
}

qelException& qelException::operator=(const qelException& other)
{
    mErrorNumber = other.mErrorNumber;
    mDescription = other.mDescription;
    mSourceFile = other.mSourceFile;
    mLineNumber = other.mLineNumber;
    return *this;
}

qelException::~qelException()
{
}

uint32 qelException::getErrorNumber() const
{
    return mErrorNumber;
}

const char* qelException::getDescription() const
{
    return mDescription.c_str();
}

const char* qelException::getSourceFile() const
{
    return mSourceFile.c_str();
}

uint32 qelException::getLineNumber() const
{
    return mLineNumber;
}

void qelException::setErrorNumber(uint32 errorNumber)
{
    mErrorNumber = errorNumber;
}

void qelException::setDescription(const char* description)
{
    mDescription = description;
}
} // namespace QELLIB
