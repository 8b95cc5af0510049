#pragma once
// The size of what code allocates, on demand. The core test program replaces the plain operator
// new (and the deletes that pair with it) to note every request; a test opens a record on its own
// thread and reads the largest request made meanwhile. Outside a record the replacement only
// allocates, so it serves the whole program; under AddressSanitizer malloc and free stay checked.
//
//   EXPECT_LE(qeltest::largestAllocationIn([&] { text.deserializeFrom(store); }), 65536u);

#include <cstddef>

namespace qeltest
{
// Far above any request the tests make on purpose, far below the lengths they forge: while a record
// is open a larger request is refused, so a read that trusts a forged length fails at once instead
// of taking and zero-filling gigabytes.
constexpr std::size_t REFUSED_ABOVE = 64u << 20;

// For the program's replaced allocators: notes a request of this thread; false when it is refused.
bool noteAllocation(std::size_t size);

class AllocationRecord
{
public:
    AllocationRecord();
    ~AllocationRecord();
    AllocationRecord(const AllocationRecord&) = delete;
    AllocationRecord& operator=(const AllocationRecord&) = delete;

    std::size_t largest() const; // the largest request of this thread since the record opened
};

// The largest single allocation body asks for.
template <class Body>
std::size_t largestAllocationIn(Body body)
{
    AllocationRecord record;
    body();
    return record.largest();
}
} // namespace qeltest
