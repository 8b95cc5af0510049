/*
 * Empty out-of-line special members of the packer interface; copying and assigning transfer no
 * state.
 */
#include "qelIPacker.h"

namespace QELLIB
{
qelIPacker::qelIPacker()
{
}

qelIPacker::qelIPacker(const qelIPacker&)
{
}

qelIPacker& qelIPacker::operator=(const qelIPacker&)
{
    return *this;
}

qelIPacker::~qelIPacker()
{
}
} // namespace QELLIB
