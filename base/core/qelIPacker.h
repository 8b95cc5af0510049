#pragma once
// A numeric value stored somewhere in a packed form: assigning a double stores it, converting
// to double reads it back.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelIPacker
{
public:
    virtual ~qelIPacker();
    virtual qelIPacker& operator=(double value) = 0;
    virtual operator double() const = 0;

protected:
    // No state: copies and assignments copy nothing.
    qelIPacker();
    qelIPacker(const qelIPacker& other);
    qelIPacker& operator=(const qelIPacker& other);
};
} // namespace QELLIB
