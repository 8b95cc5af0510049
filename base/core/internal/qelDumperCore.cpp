/*
 * Out-of-line helpers behind QEL_DUMPER_ELEMENTS. An array of buffers or texts is dumped one
 * element at a time through the dumper's virtual dump. A single buffer or text is handed on as a
 * run of its bytes.
 */
#include "internal/qelDumperCore.h"

#include "qelMemoryBuffer.h"
#include "qelString.h"

namespace QELLIB
{
namespace internal
{
void dumpEach(qelIDumper& dumper, const qelMemoryBuffer* buffers, uint32 count)
{
    // A null array dumps nothing, whatever count says.
    for (uint32 i = 0; buffers != nullptr && i < count; ++i)
    {
        dumper.dump(buffers[i]);
    }
}

void dumpEach(qelIDumper& dumper, const qelString* texts, uint32 count)
{
    for (uint32 i = 0; texts != nullptr && i < count; ++i)
    {
        dumper.dump(texts[i]);
    }
}

void dumpBytes(qelIDumper& dumper, const qelMemoryBuffer& buffer)
{
    dumper.dump(buffer.getBuffer(), buffer.getSize());
}

void dumpBytes(qelIDumper& dumper, const qelString& text)
{
    dumper.dump(reinterpret_cast<const uint8*>(text.c_str()), text.size());
}
} // namespace internal
} // namespace QELLIB
