#pragma once
// The operations of qelIDumper over one byte sink, which every dumper shares: a dumper supplies
// only the member that takes a run of bytes, sink(const void* data, uint32 size), and defines the
// interface with QEL_DUMPER_OPERATIONS(class, sink) in its source file.
//
// A value or an array of values reaches the sink as one run, count x size formed in 32 bits as the
// interface says. Texts and buffers go back through the dumper's virtual table as arrays of uint8,
// one at a time, so a class that replaces that operation sees every byte.
// Private to qelBase; not exported, not installed.

#include "qelIDumper.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace internal
{
template <class T>
inline uint32 dumpedSize(uint32 count)
{
    return count * static_cast<uint32>(sizeof(T));
}

void dumpEach(qelIDumper& dumper, const qelMemoryBuffer* buffers, uint32 count);
void dumpEach(qelIDumper& dumper, const qelString* texts, uint32 count);
void dumpBytes(qelIDumper& dumper, const qelMemoryBuffer& buffer);
void dumpBytes(qelIDumper& dumper, const qelString& text);
} // namespace internal
} // namespace QELLIB

// A number type's two operations, each one run of bytes for the sink.
#define QEL_DUMPER_TYPE(Dumper, sink, T) \
    void Dumper::dump(const T* values, uint32 count) \
    { \
        sink(values, internal::dumpedSize<T>(count)); \
    } \
    void Dumper::dump(T value) \
    { \
        sink(&value, internal::dumpedSize<T>(1)); \
    }

// Texts and buffers, which reach the sink through the virtual table.
#define QEL_DUMPER_ELEMENTS(Dumper, E) \
    void Dumper::dump(const E* elements, uint32 count) \
    { \
        internal::dumpEach(*this, elements, count); \
    } \
    void Dumper::dump(const E& element) \
    { \
        internal::dumpBytes(*this, element); \
    }

// Every operation of qelIDumper, defined for Dumper. Each dumper keeps definitions of its own: they
// are exported members of its class.
#define QEL_DUMPER_OPERATIONS(Dumper, sink) \
    QEL_DUMPER_ELEMENTS(Dumper, qelMemoryBuffer) \
    QEL_DUMPER_ELEMENTS(Dumper, qelString) \
    QEL_DUMPER_TYPE(Dumper, sink, float64) \
    QEL_DUMPER_TYPE(Dumper, sink, float32) \
    QEL_DUMPER_TYPE(Dumper, sink, sint64) \
    QEL_DUMPER_TYPE(Dumper, sink, sint32) \
    QEL_DUMPER_TYPE(Dumper, sink, sint16) \
    QEL_DUMPER_TYPE(Dumper, sink, sint8) \
    QEL_DUMPER_TYPE(Dumper, sink, uint64) \
    QEL_DUMPER_TYPE(Dumper, sink, uint32) \
    QEL_DUMPER_TYPE(Dumper, sink, uint16) \
    QEL_DUMPER_TYPE(Dumper, sink, uint8) \
    QEL_DUMPER_TYPE(Dumper, sink, bool)
