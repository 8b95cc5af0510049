/*
 * Defines the configuration-item list's members, each forwarding to qelListT, and emits qelListT's
 * code for this list here once, matching the extern template declaration in the header.
 */
#include "qelListConfigurationItem.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListConfigurationItem, config::qelConfigurationItem>;

namespace config
{
qelListConfigurationItem::qelListConfigurationItem()
{
}

qelListConfigurationItem::qelListConfigurationItem(const qelListConfigurationItem& other) : qelListT(other)
{
}

qelListConfigurationItem::~qelListConfigurationItem()
{
}

qelListConfigurationItem& qelListConfigurationItem::operator=(const qelListConfigurationItem& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace config
} // namespace QELLIB
