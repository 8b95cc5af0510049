#pragma once
// A list of pointers to INI sections (config::INISECTION*), as a tree keeps them in file order.
// A class of its own, as every list is (qelListT.h describes the design); its operations, and what
// they tell the handler's index of the names, are those of every list of INI records
// (qelListIniRecordPtrT.h).

#include "qelListIniRecordPtrT.h"
#include "qelListT.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace config
{
struct QEL_API INISECTION; // exported, or the list's instantiations are hidden with it
class QEL_API qelListIniSectionPtr;
} // namespace config
extern template class qelListT<config::qelListIniSectionPtr, config::INISECTION*>;

namespace config
{
extern template class qelListIniRecordPtrT<qelListIniSectionPtr, INISECTION>;

class QEL_API qelListIniSectionPtr : public qelListIniRecordPtrT<qelListIniSectionPtr, INISECTION>
{
public:
    qelListIniSectionPtr();
    qelListIniSectionPtr(const qelListIniSectionPtr& other); // both lists count as handed out
    ~qelListIniSectionPtr() override;
    qelListIniSectionPtr& operator=(const qelListIniSectionPtr& other); // both lists count as handed out
};
} // namespace config
} // namespace QELLIB
