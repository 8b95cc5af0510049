/*
 * Instantiates the list template for view pointers here, matching the header's extern declaration;
 * copying forwards to the template's own operations.
 */
#include "qelListIView.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListIView, qelIView*>;

qelListIView::qelListIView()
{
}

qelListIView::qelListIView(const qelListIView& other) : qelListT(other)
{
}

qelListIView::~qelListIView()
{
}

qelListIView& qelListIView::operator=(const qelListIView& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
