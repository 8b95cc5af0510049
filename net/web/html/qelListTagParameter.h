#pragma once
// A list of the parameters of a tag, held by value. find, contains, erase and unique use the
// parameter's == (name and value), sort() its < (name). A class of its own, as every list is
// (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTagParameter.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelListTagParameter;
}
extern template class qelListT<net::qelListTagParameter, net::qelTagParameter>;

namespace net
{
class QEL_API qelListTagParameter : public qelListT<qelListTagParameter, qelTagParameter>
{
public:
    qelListTagParameter();
    qelListTagParameter(const qelListTagParameter& other);
    ~qelListTagParameter() override;
    qelListTagParameter& operator=(const qelListTagParameter& other);
};
} // namespace net
} // namespace QELLIB
