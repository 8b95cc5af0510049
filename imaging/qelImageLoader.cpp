/*
 * Special members of the loader interface; with no data, copy and assignment leave both objects
 * unchanged.
 */
#include "qelImageLoader.h"

namespace QELLIB
{
namespace imaging
{
qelImageLoader::qelImageLoader()
{
}

qelImageLoader::qelImageLoader(const qelImageLoader&)
{
}

qelImageLoader::~qelImageLoader()
{
}

qelImageLoader& qelImageLoader::operator=(const qelImageLoader&)
{
    return *this;
}
} // namespace imaging
} // namespace QELLIB
