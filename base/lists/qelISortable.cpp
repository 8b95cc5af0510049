/*
 * Defines the stateless sortable base's copy members out of line; neither copies anything.
 */
#include "qelISortable.h"

namespace QELLIB
{
qelISortable::qelISortable(const qelISortable&)
{
}

qelISortable& qelISortable::operator=(const qelISortable&)
{
    return *this;
}
} // namespace QELLIB
