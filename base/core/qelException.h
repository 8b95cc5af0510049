#pragma once
// The one exception type qelBase throws: an error number, a description, a source file and a line.
// It derives from nothing (in particular not from std::exception), so catch it by its own type.
// Thrown by value, also from one qelLib library into another; its virtual destructor is defined in
// qelBase so that its type information exists once.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelException
{
public:
    // Error number 0, no source file, line 0.
    qelException(const char* description);
    // Error number 0.
    qelException(const char* description, const char* sourceFile, uint32 line);
    // No source file, line 0.
    qelException(uint32 errorNumber, const char* description);
    qelException(uint32 errorNumber, const char* description, const char* sourceFile, uint32 line);
    qelException(const qelException& other);
    qelException& operator=(const qelException& other);
    virtual ~qelException();

    virtual uint32 getErrorNumber() const;
    // Both texts stay valid while the exception lives unchanged; never null.
    virtual const char* getDescription() const;
    virtual const char* getSourceFile() const;
    virtual uint32 getLineNumber() const;

protected:
    virtual void setErrorNumber(uint32 errorNumber);
    virtual void setDescription(const char* description);

private:
    uint32 mErrorNumber;
    qelString mDescription;
    qelString mSourceFile;
    uint32 mLineNumber;
};
} // namespace QELLIB
