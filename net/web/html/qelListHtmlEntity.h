#pragma once
// A list of HTML entities, held by value. find, contains, erase and unique use the entity's ==
// (name and code), sort() its < (code). A class of its own, as every list is (qelListT.h describes
// the design).

#include "qelHtmlEntity.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelListHtmlEntity;
}
extern template class qelListT<net::qelListHtmlEntity, net::qelHtmlEntity>;

namespace net
{
class QEL_API qelListHtmlEntity : public qelListT<qelListHtmlEntity, qelHtmlEntity>
{
public:
    qelListHtmlEntity();
    qelListHtmlEntity(const qelListHtmlEntity& other);
    ~qelListHtmlEntity() override;
    qelListHtmlEntity& operator=(const qelListHtmlEntity& other);
};
} // namespace net
} // namespace QELLIB
