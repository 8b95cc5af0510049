#pragma once
// A list of HTML tags, held by value. find, contains, erase and unique use the tag's == (types,
// opening and closing patterns), sort() its < (opening pattern). A class of its own, as every list
// is (qelListT.h describes the design).

#include "qelHtmlTag.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelListHtmlTag;
}
extern template class qelListT<net::qelListHtmlTag, net::qelHtmlTag>;

namespace net
{
class QEL_API qelListHtmlTag : public qelListT<qelListHtmlTag, qelHtmlTag>
{
public:
    qelListHtmlTag();
    qelListHtmlTag(const qelListHtmlTag& other);
    ~qelListHtmlTag() override;
    qelListHtmlTag& operator=(const qelListHtmlTag& other);
};
} // namespace net
} // namespace QELLIB
