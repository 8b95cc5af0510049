#pragma once
// A list of configuration items, held by value: the list owns a copy of every item. Equality,
// find and unique compare names only; sort() orders by name. A class of its own, as every list
// is (qelListT.h describes the design).

#include "qelConfigurationItem.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace config
{
class QEL_API qelListConfigurationItem;
}
extern template class qelListT<config::qelListConfigurationItem, config::qelConfigurationItem>;

namespace config
{
class QEL_API qelListConfigurationItem : public qelListT<qelListConfigurationItem, qelConfigurationItem>
{
public:
    qelListConfigurationItem();
    qelListConfigurationItem(const qelListConfigurationItem& other);
    ~qelListConfigurationItem() override;
    qelListConfigurationItem& operator=(const qelListConfigurationItem& other);
};
} // namespace config
} // namespace QELLIB
