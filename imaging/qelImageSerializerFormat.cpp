#include "qelImageSerializerFormat.h"

namespace QELLIB
{
namespace imaging
{
QEL_ENUM_CLASS_IMPL(qelImageSerializerFormat, QEL_IMAGE_SERIALIZER_FORMAT_ROWS)
} // namespace imaging
} // namespace QELLIB
