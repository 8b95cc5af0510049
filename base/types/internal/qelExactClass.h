#pragma once
// The exact-class test behind the library's fast paths. A fast path that reads an object's members
// directly, or calls its own functions instead of the virtual ones, holds for that class alone: a
// class derived from it may override the virtual functions the fast path skips, so it takes the
// general path. Its namespace is its own: qelPlatform.h includes it, and each layer's internal::
// names that layer's helpers.

#include <type_traits>
#include <typeinfo>

namespace QELLIB
{
namespace rtti
{
// Whether object's dynamic class is Exact itself, not a class derived from it.
template <class Exact, class Object>
bool isExactly(const Object& object)
{
    static_assert(std::is_polymorphic<Object>::value, "only a polymorphic object has a dynamic class");
    static_assert(std::is_base_of<Object, Exact>::value, "an object of this type is never an Exact");
    return typeid(object) == typeid(Exact);
}
} // namespace rtti
} // namespace QELLIB
