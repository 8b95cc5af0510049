/*
 * The interface's special members, defined out of line; none of them holds or copies any state.
 */
#include "qelIHashFunction.h"

namespace QELLIB
{
namespace hash
{
qelIHashFunction::qelIHashFunction() = default;

qelIHashFunction::qelIHashFunction(const qelIHashFunction&) = default;

qelIHashFunction& qelIHashFunction::operator=(const qelIHashFunction&)
{
    return *this;
}

qelIHashFunction::~qelIHashFunction() = default;
} // namespace hash
} // namespace QELLIB
