/*
 * Holds the one explicit qelListT instantiation for tags that the header declares extern; each
 * member only forwards to that base, which keeps the elements.
 */
#include "qelListHtmlTag.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<net::qelListHtmlTag, net::qelHtmlTag>;

namespace net
{
qelListHtmlTag::qelListHtmlTag()
{
}

qelListHtmlTag::qelListHtmlTag(const qelListHtmlTag& other) : qelListT(other)
{
}

qelListHtmlTag::~qelListHtmlTag()
{
}

qelListHtmlTag& qelListHtmlTag::operator=(const qelListHtmlTag& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace net
} // namespace QELLIB
