#include "qelFileDumper.h"

#include "qelMemoryBuffer.h"
#include "qelPlatformFs.h"

namespace QELLIB
{
using platform::fs::StdFile;

qelFileDumper::qelFileDumper(const char* path)
{
    if (path != nullptr)
    {
        mFile = StdFile::open(path, "wb");
    }
    if (mFile)
    {
        mPath = path;
    }
}

qelFileDumper::~qelFileDumper()
{
    closeFile();
}

const char* qelFileDumper::getFilePath() const
{
    return mPath.c_str();
}

void qelFileDumper::closeFile()
{
    if (mFile)
    {
        mFile->close();
        mFile.reset();
    }
}

void qelFileDumper::flushFile()
{
    if (mFile)
    {
        mFile->flush();
    }
}

// What the runtime reports is not checked: a dumper tells nobody about a failed write.
void qelFileDumper::write(const void* data, uint32 size)
{
    if (mFile && size > 0)
    {
        mFile->write(data, size);
    }
}

void qelFileDumper::dump(const qelMemoryBuffer* buffers, uint32 count)
{
    for (uint32 i = 0; buffers != nullptr && i < count; ++i)
    {
        dump(buffers[i]);
    }
}

void qelFileDumper::dump(const qelMemoryBuffer& buffer)
{
    // Through the virtual table, as every text and buffer goes.
    dump(buffer.getBuffer(), buffer.getSize());
}

void qelFileDumper::dump(const qelString* texts, uint32 count)
{
    for (uint32 i = 0; texts != nullptr && i < count; ++i)
    {
        dump(texts[i]);
    }
}

void qelFileDumper::dump(const qelString& text)
{
    dump(reinterpret_cast<const uint8*>(text.c_str()), text.size());
}

void qelFileDumper::dump(const float64* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(float64)));
}

void qelFileDumper::dump(float64 value)
{
    write(&value, static_cast<uint32>(sizeof(float64)));
}

void qelFileDumper::dump(const float32* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(float32)));
}

void qelFileDumper::dump(float32 value)
{
    write(&value, static_cast<uint32>(sizeof(float32)));
}

void qelFileDumper::dump(const sint64* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(sint64)));
}

void qelFileDumper::dump(sint64 value)
{
    write(&value, static_cast<uint32>(sizeof(sint64)));
}

void qelFileDumper::dump(const sint32* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(sint32)));
}

void qelFileDumper::dump(sint32 value)
{
    write(&value, static_cast<uint32>(sizeof(sint32)));
}

void qelFileDumper::dump(const sint16* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(sint16)));
}

void qelFileDumper::dump(sint16 value)
{
    write(&value, static_cast<uint32>(sizeof(sint16)));
}

void qelFileDumper::dump(const sint8* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(sint8)));
}

void qelFileDumper::dump(sint8 value)
{
    write(&value, static_cast<uint32>(sizeof(sint8)));
}

void qelFileDumper::dump(const uint64* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(uint64)));
}

void qelFileDumper::dump(uint64 value)
{
    write(&value, static_cast<uint32>(sizeof(uint64)));
}

void qelFileDumper::dump(const uint32* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(uint32)));
}

void qelFileDumper::dump(uint32 value)
{
    write(&value, static_cast<uint32>(sizeof(uint32)));
}

void qelFileDumper::dump(const uint16* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(uint16)));
}

void qelFileDumper::dump(uint16 value)
{
    write(&value, static_cast<uint32>(sizeof(uint16)));
}

void qelFileDumper::dump(const uint8* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(uint8)));
}

void qelFileDumper::dump(uint8 value)
{
    write(&value, static_cast<uint32>(sizeof(uint8)));
}

void qelFileDumper::dump(const bool* values, uint32 count)
{
    write(values, count * static_cast<uint32>(sizeof(bool)));
}

void qelFileDumper::dump(bool value)
{
    write(&value, static_cast<uint32>(sizeof(bool)));
}
} // namespace QELLIB
