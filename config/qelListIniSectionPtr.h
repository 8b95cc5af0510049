#pragma once
// A list of pointers to INI sections (config::INISECTION*), as a tree keeps them in file order.
// It holds the pointers only: adding, removing, copying and destroying never touch the records,
// which the tree owns and qelIniFileHandler::freeMem frees. Equality is identity of address;
// sort() orders by address. A class of its own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace config
{
struct QEL_API INISECTION; // exported, or the list's instantiation is hidden with it
class QEL_API qelListIniSectionPtr;
} // namespace config
extern template class qelListT<config::qelListIniSectionPtr, config::INISECTION*>;

namespace config
{
class QEL_API qelListIniSectionPtr : public qelListT<qelListIniSectionPtr, INISECTION*>
{
public:
    qelListIniSectionPtr();
    qelListIniSectionPtr(const qelListIniSectionPtr& other);
    ~qelListIniSectionPtr() override = default;
    qelListIniSectionPtr& operator=(const qelListIniSectionPtr& other);
};
} // namespace config
} // namespace QELLIB
