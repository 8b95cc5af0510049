/*
 * Empty out-of-line special members of the abstract byte stream; none of them closes or copies
 * anything.
 */
#include "qelInputStream.h"

namespace QELLIB
{
qelInputStream::qelInputStream()
{
}

qelInputStream::qelInputStream(const qelInputStream&)
{
}

qelInputStream& qelInputStream::operator=(const qelInputStream&)
{
    return *this;
}

qelInputStream::~qelInputStream()
{
}
} // namespace QELLIB
