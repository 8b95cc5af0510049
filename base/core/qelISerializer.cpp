/*
 * Supplies the serializer interface's out-of-line constructors, assignment and destructor, none of
 * which touch any state.
 */
#include "qelISerializer.h"

namespace QELLIB
{
qelISerializer::qelISerializer()
{
}

qelISerializer::qelISerializer(const qelISerializer&)
{
}

qelISerializer& qelISerializer::operator=(const qelISerializer&)
{
    return *this;
}

qelISerializer::~qelISerializer()
{
}
} // namespace QELLIB
