#pragma once
// The storage of a list, for the library's own code that fills a list it made itself (a plain list
// class, not a caller's list, whose class may replace add): reserving once and building elements in
// place saves the copy and the virtual call per element.

#include "qelListT.h"

#include <vector>

namespace QELLIB
{
namespace internal
{
template <class L, class T>
struct ListStorage
{
    static std::vector<T>& of(qelListT<L, T>& list) { return list.mData; }
};
} // namespace internal
} // namespace QELLIB
