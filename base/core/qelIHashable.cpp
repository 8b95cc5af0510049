#include "qelIHashable.h"

namespace QELLIB
{
qelIHashable::qelIHashable()
{
}

qelIHashable::qelIHashable(const qelIHashable&)
{
}

qelIHashable& qelIHashable::operator=(const qelIHashable&)
{
    return *this;
}

qelIHashable::~qelIHashable()
{
}
} // namespace QELLIB
