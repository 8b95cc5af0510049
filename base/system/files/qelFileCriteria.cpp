/*
 * An abstract filter with no state, so construction, copy and assignment have nothing to do.
 */
#include "qelFileCriteria.h"

namespace QELLIB
{
qelFileCriteria::qelFileCriteria()
{
}

qelFileCriteria::qelFileCriteria(const qelFileCriteria&)
{
}

qelFileCriteria& qelFileCriteria::operator=(const qelFileCriteria&)
{
    return *this;
}

qelFileCriteria::~qelFileCriteria()
{
}
} // namespace QELLIB
