#pragma once
// A list of image serializer formats, held by value. Equality and sort() work on the stored
// integer, also for a value that is no format. A class of its own, as every list is (see
// qelListT.h).

#include "qelImageSerializerFormat.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace imaging
{
class QEL_API qelListImageSerializerFormat;
}
extern template class qelListT<imaging::qelListImageSerializerFormat, imaging::qelImageSerializerFormat>;

namespace imaging
{
class QEL_API qelListImageSerializerFormat : public qelListT<qelListImageSerializerFormat, qelImageSerializerFormat>
{
public:
    qelListImageSerializerFormat();
    qelListImageSerializerFormat(const qelListImageSerializerFormat& other);
    ~qelListImageSerializerFormat() override = default;
    qelListImageSerializerFormat& operator=(const qelListImageSerializerFormat& other);
};
} // namespace imaging
} // namespace QELLIB
