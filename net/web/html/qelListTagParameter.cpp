/*
 * Compiles qelListT for tag parameters in this one place; copying, assigning and destroying are
 * left to the base, which holds the elements.
 */
#include "qelListTagParameter.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<net::qelListTagParameter, net::qelTagParameter>;

namespace net
{
qelListTagParameter::qelListTagParameter()
{
}

qelListTagParameter::qelListTagParameter(const qelListTagParameter& other) : qelListT(other)
{
}

qelListTagParameter::~qelListTagParameter()
{
}

qelListTagParameter& qelListTagParameter::operator=(const qelListTagParameter& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace net
} // namespace QELLIB
