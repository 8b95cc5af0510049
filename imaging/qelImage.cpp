/*
 * Defines Mode from its row table, and the special members, which have no data to copy or assign.
 */
#include "qelImage.h"

namespace QELLIB
{
namespace imaging
{
QEL_ENUM_CLASS_IMPL(qelImage::Mode, QEL_IMAGE_MODE_ROWS)

qelImage::qelImage()
{
}

qelImage::qelImage(const qelImage&)
{
}

qelImage::~qelImage()
{
}

qelImage& qelImage::operator=(const qelImage&)
{
    return *this;
}
} // namespace imaging
} // namespace QELLIB
