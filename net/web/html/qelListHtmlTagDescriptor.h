#pragma once
// A list of the tags found in a text, held by value. find, contains, erase and unique use the
// descriptor's ==, which compares tag names only; sort() orders by tag name. A class of its own, as
// every list is (qelListT.h describes the design).

#include "qelHtmlTagDescriptor.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelListHtmlTagDescriptor;
}
extern template class qelListT<net::qelListHtmlTagDescriptor, net::qelHtmlTagDescriptor>;

namespace net
{
class QEL_API qelListHtmlTagDescriptor : public qelListT<qelListHtmlTagDescriptor, qelHtmlTagDescriptor>
{
public:
    qelListHtmlTagDescriptor();
    qelListHtmlTagDescriptor(const qelListHtmlTagDescriptor& other);
    ~qelListHtmlTagDescriptor() override;
    qelListHtmlTagDescriptor& operator=(const qelListHtmlTagDescriptor& other);
};
} // namespace net
} // namespace QELLIB
