#include "qelISerializable.h"

namespace QELLIB
{
qelISerializable::qelISerializable()
{
}

qelISerializable::qelISerializable(const qelISerializable&)
{
}

qelISerializable& qelISerializable::operator=(const qelISerializable&)
{
    return *this;
}

qelISerializable::~qelISerializable()
{
}
} // namespace QELLIB
