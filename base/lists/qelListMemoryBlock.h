#pragma once
// A list of memory block records, held by value. A record shares its bytes with the block it was
// copied from, so the list never owns, allocates or frees bytes. Equality is all three fields (the
// same record over the same bytes, not equal contents); sort() orders by used size. A class of its
// own, as every list is (qelListT.h describes the design).

#include "qelListT.h"
#include "qelMemoryBlock.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelListMemoryBlock;
extern template class qelListT<qelListMemoryBlock, qelMemoryBlock>;

class QEL_API qelListMemoryBlock : public qelListT<qelListMemoryBlock, qelMemoryBlock>
{
public:
    qelListMemoryBlock();
    qelListMemoryBlock(const qelListMemoryBlock& other);
    ~qelListMemoryBlock() override = default;
    qelListMemoryBlock& operator=(const qelListMemoryBlock& other);
};
} // namespace QELLIB
