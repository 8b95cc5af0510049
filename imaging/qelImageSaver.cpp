/*
 * Empty definitions of the saver base: with no data, construction, copying, destruction and
 * assignment do nothing.
 */
#include "qelImageSaver.h"

namespace QELLIB
{
namespace imaging
{
qelImageSaver::qelImageSaver()
{
}

qelImageSaver::qelImageSaver(const qelImageSaver&)
{
}

qelImageSaver::~qelImageSaver()
{
}

qelImageSaver& qelImageSaver::operator=(const qelImageSaver&)
{
    return *this;
}
} // namespace imaging
} // namespace QELLIB
