/*
 * Explicitly instantiates the shared list template for image serializer formats here, matching the
 * extern declaration, and gives the list class constructors and an assignment that only forward to
 * that base.
 */
#include "qelListImageSerializerFormat.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<imaging::qelListImageSerializerFormat, imaging::qelImageSerializerFormat>;

namespace imaging
{
qelListImageSerializerFormat::qelListImageSerializerFormat()
{
}

qelListImageSerializerFormat::qelListImageSerializerFormat(const qelListImageSerializerFormat& other) : qelListT(other)
{
}

qelListImageSerializerFormat& qelListImageSerializerFormat::operator=(const qelListImageSerializerFormat& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace imaging
} // namespace QELLIB
