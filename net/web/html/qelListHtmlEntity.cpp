/*
 * Compiles the single qelListT instantiation for entities, which the header's extern template
 * relies on; the constructors, destructor and assignment add nothing and go straight to the base.
 */
#include "qelListHtmlEntity.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<net::qelListHtmlEntity, net::qelHtmlEntity>;

namespace net
{
qelListHtmlEntity::qelListHtmlEntity()
{
}

qelListHtmlEntity::qelListHtmlEntity(const qelListHtmlEntity& other) : qelListT(other)
{
}

qelListHtmlEntity::~qelListHtmlEntity()
{
}

qelListHtmlEntity& qelListHtmlEntity::operator=(const qelListHtmlEntity& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace net
} // namespace QELLIB
