/*
 * Gives the abstract dumper its empty constructors, destructor and assignment, none of which copy
 * any state.
 */
#include "qelIDumper.h"

namespace QELLIB
{
qelIDumper::qelIDumper()
{
}

qelIDumper::qelIDumper(const qelIDumper&)
{
}

qelIDumper& qelIDumper::operator=(const qelIDumper&)
{
    return *this;
}

qelIDumper::~qelIDumper()
{
}
} // namespace QELLIB
