#pragma once
// The virtual-table slot of a virtual member function, for tests that pin the slot order other
// libraries are compiled against.

#include <cstddef>
#include <cstring>

namespace qeltest
{
// Itanium C++ ABI (g++ and clang on x86-64): a pointer to a virtual member function holds 1 + its
// byte offset in the virtual table. -1 for a function that is not virtual.
template <typename Member>
std::ptrdiff_t slotOf(Member member)
{
    std::ptrdiff_t words[2];
    static_assert(sizeof(Member) == sizeof(words), "Itanium member pointer");
    std::memcpy(words, &member, sizeof(words));
    return (words[0] & 1) == 0 ? -1 : (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}
} // namespace qeltest
