/*
 * Compiles qelListT once for tag descriptors; the class's own members forward to the base and keep
 * no state of their own.
 */
#include "qelListHtmlTagDescriptor.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
// It must be here, because the header declares it extern and other files link to this copy.
template class qelListT<net::qelListHtmlTagDescriptor, net::qelHtmlTagDescriptor>;

namespace net
{
qelListHtmlTagDescriptor::qelListHtmlTagDescriptor()
{
}

qelListHtmlTagDescriptor::qelListHtmlTagDescriptor(const qelListHtmlTagDescriptor& other) : qelListT(other)
{
}

qelListHtmlTagDescriptor::~qelListHtmlTagDescriptor()
{
}

qelListHtmlTagDescriptor& qelListHtmlTagDescriptor::operator=(const qelListHtmlTagDescriptor& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace net
} // namespace QELLIB
