/*
 * Builds a one-image icon file in memory from a platform icon handle and prints the directory,
 * entries and info header of an icon file; load accepts nothing. saveIcon first sizes the whole
 * file from the colour and mask bitmaps and zeroes it. It then writes the directory, entry and
 * info header. Next, graphics queries fill the colour table, colour rows and mask rows in place.
 * The header's height is doubled last. IconHandles ties the device context and the bitmaps
 * returned by the icon query to saveIcon's scope.
 */
#include "qelImageLoaderICO.h"

#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelPlatformFs.h"
#include "qelPlatformGdi.h"
#include "internal/qelBmpLayout.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace QELLIB
{
namespace imaging
{
namespace
{
namespace gdi = platform::gdi;
namespace bmp = internal::bmp;
using platform::Handle;
using platform::NULL_HANDLE;

// The file saveIcon writes has a 6-byte directory and one 16-byte entry, so the image's info
// header starts at byte 22, with the colour table right after it.
constexpr uint32 DIRECTORY_BYTES = 6;
constexpr uint32 ENTRY_BYTES = 16;
constexpr uint32 IMAGE_OFFSET = DIRECTORY_BYTES + ENTRY_BYTES; // the info header of the one image
constexpr uint32 HEADER_BYTES = IMAGE_OFFSET + sizeof(gdi::BitmapInfoHeader);
// printHeader reads at most this many bytes; its zeroed buffer of that size covers every fixed
// field it prints at offset 22.
constexpr size_t MAX_HEADER_READ = 102400;

// Fields as printHeader prints them: 16-bit fields unsigned, 32-bit fields signed.
int printed16(const unsigned char* at)
{
    return bmp::read16(at);
}

int printed32(const unsigned char* at)
{
    // Cast to signed, so a field above 2,147,483,647 prints as a negative number.
    return static_cast<sint32>(bmp::read32(at));
}

// The entry's colour count: the palette size where it fits a byte.
uint8 colourCount(uint32 bitCount)
{
    // Example: 1 bit gives 2 and 4 bits gives 16; 8 bits, or 24 and more, give 0; any other depth,
    // such as 16, gives 255.
    if (bitCount == 1)
    {
        return 2;
    }
    if (bitCount == 4)
    {
        return 16;
    }
    if (bitCount == 8 || bitCount >= 24)
    {
        return 0;
    }
    return 255;
}

// BITMAPINFO with room for the largest colour table a bits query can return.
struct InfoWithTable
{
    gdi::BitmapInfo info;
    // Extra 4-byte slots after info, so a colour table that a bits query writes past info's own
    // bmiColors stays inside the struct.
    uint32 more[255];
};

// The handles saveIcon obtains; all released when it ends, whichever way.
struct IconHandles
{
    gdi::IconInfo info{};
    Handle dc = NULL_HANDLE;

    // Each handle is released only if it was obtained, so an early return from any step frees just
    // what exists.
    ~IconHandles()
    {
        if (dc != NULL_HANDLE)
        {
            gdi::releaseDC(NULL_HANDLE, dc);
        }
        if (info.hbmMask != NULL_HANDLE)
        {
            gdi::deleteObject(info.hbmMask);
        }
        if (info.hbmColor != NULL_HANDLE)
        {
            gdi::deleteObject(info.hbmColor);
        }
    }
};
} // namespace

qelImageLoaderICO::qelImageLoaderICO()
{
}

qelImageLoaderICO::qelImageLoaderICO(const qelImageLoaderICO& other) : qelImageLoader(other)
{
}

qelImageLoaderICO::~qelImageLoaderICO()
{
}

qelImageLoaderICO& qelImageLoaderICO::operator=(const qelImageLoaderICO& other)
{
    qelImageLoader::operator=(other);
    return *this;
}

const char* qelImageLoaderICO::getName()
{
    return "ICO image loader v1.0";
}

void qelImageLoaderICO::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("ico"));
}

bool qelImageLoaderICO::load(const char* /*path*/, qelNativeImage& /*image*/)
{
    return false;
}

bool qelImageLoaderICO::saveIcon(uint32 icon, qelMemoryBuffer& file)
{
    IconHandles handles;
    // Fills the mask and colour bitmap handles that the destructor deletes, even when a later step
    // fails.
    if (!gdi::getIconInfo(icon, handles.info))
    {
        return false;
    }
    if (handles.info.hbmColor == NULL_HANDLE)
    {
        return false; // a monochrome icon: nothing here writes its tall mask
    }
    // The screen's device context, needed by both bits queries below.
    handles.dc = gdi::getDC(NULL_HANDLE);
    if (handles.dc == NULL_HANDLE)
    {
        return false;
    }

    gdi::Bitmap colour{};
    gdi::Bitmap mask{};
    if (gdi::getObject(handles.info.hbmColor, sizeof(colour), &colour) == 0 ||
        gdi::getObject(handles.info.hbmMask, sizeof(mask), &mask) == 0 || colour.bmWidth <= 0 || colour.bmHeight <= 0 ||
        mask.bmWidth <= 0 || mask.bmHeight <= 0)
    {
        return false;
    }
    // Planes times bits per pixel; a result of 0 is refused by the size test below.
    const uint32 bitCount = uint32(colour.bmPlanes) * colour.bmBitsPixel;
    // Rows are padded to 32 bits. Example: a 32 x 32 icon at 32 bits has colour rows of (1024 +
    // 31) / 32 * 4 = 128 bytes, 4,096 bytes in all, and 1-bit mask rows of (32 + 31) / 32 * 4 = 4
    // bytes, 128 bytes in all.
    const uint64 colourBytes = (uint64(colour.bmWidth) * bitCount + 31) / 32 * 4 * uint64(colour.bmHeight);
    const uint64 maskBytes = (uint64(mask.bmWidth) + 31) / 32 * 4 * uint64(mask.bmHeight);
    // 4 bytes per entry and 2^bitCount entries: 8 bytes at 1 bit, 64 at 4 bits, 1,024 at 8 bits.
    const uint64 tableBytes = bitCount <= 8 ? uint64(4) << bitCount : 0;
    const uint64 total = HEADER_BYTES + tableBytes + colourBytes + maskBytes;
    // The total is tested in 64 bits against MAX_UINT32 before allocation, and the buffer must
    // come back at exactly that size.
    if (bitCount == 0 || total > MAX_UINT32 || !file.allocate(static_cast<uint32>(total)) || file.getSize() != total)
    {
        return false;
    }
    uint8* out = file.getBuffer();
    // Zeroing sets every field not written below, such as the entry's reserved byte and the info
    // header's resolution and colour-use fields.
    std::memset(out, 0, static_cast<size_t>(total));

    // Directory and its one entry.
    bmp::write16(out + 2, 1);
    // Directory: reserved 0 at byte 0, type 1 at byte 2, image count 1 at byte 4.
    bmp::write16(out + 4, 1);
    // Width and height are stored as single bytes, so only their low 8 bits survive; the entry
    // then holds colour count, planes, bit count, the byte count of everything after the entry,
    // and offset 22.
    out[6] = static_cast<uint8>(mask.bmWidth);
    out[7] = static_cast<uint8>(mask.bmHeight);
    out[8] = colourCount(bitCount);
    bmp::write16(out + 10, 1);
    bmp::write16(out + 12, static_cast<uint16>(bitCount));
    bmp::write32(out + 14, static_cast<uint32>(total - IMAGE_OFFSET));
    bmp::write32(out + 18, IMAGE_OFFSET);

    // The info header; its height is doubled once the rows are in.
    InfoWithTable request;
    std::memset(&request, 0, sizeof(request));
    gdi::BitmapInfoHeader& header = request.info.bmiHeader;
    header.biSize = sizeof(gdi::BitmapInfoHeader);
    // Width and height come from the mask; the same header describes the colour bitmap in the
    // first query and the mask in the second.
    header.biWidth = mask.bmWidth;
    header.biHeight = mask.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16>(bitCount);
    header.biCompression = gdi::BI_RGB;
    // The copy written to the file gains biSizeImage, while request keeps the header that the
    // queries read.
    gdi::BitmapInfoHeader written = header;
    written.biSizeImage = static_cast<uint32>(colourBytes + maskBytes);
    uint8* info = out + IMAGE_OFFSET;
    bmp::write32(info, written.biSize);
    bmp::write32(info + 4, static_cast<uint32>(written.biWidth));
    bmp::write32(info + 8, static_cast<uint32>(written.biHeight));
    bmp::write16(info + 12, written.biPlanes);
    bmp::write16(info + 14, written.biBitCount);
    bmp::write32(info + 16, written.biCompression);
    bmp::write32(info + 20, written.biSizeImage);

    uint8* table = out + HEADER_BYTES;
    uint8* colourRows = table + tableBytes;
    uint8* maskRows = colourRows + colourBytes;
    // Writes the colour rows straight into the file buffer and the colour table into request;
    // fewer lines than the bitmap's height counts as failure.
    if (gdi::getDIBits(handles.dc, handles.info.hbmColor, 0, uint32(colour.bmHeight), colourRows, &request.info,
                       gdi::DIB_RGB_COLORS) != colour.bmHeight)
    {
        return false;
    }
    // The table is read from where bmiColors lies within request and copied between the header and
    // the rows; above 8 bits, tableBytes is 0 and nothing is copied.
    const uint8* returnedTable = reinterpret_cast<const uint8*>(&request) + offsetof(gdi::BitmapInfo, bmiColors);
    std::memcpy(table, returnedTable, static_cast<size_t>(tableBytes));

    // Same dimensions, now at 1 bit per pixel, to fetch the mask.
    header.biBitCount = 1;
    if (gdi::getDIBits(handles.dc, handles.info.hbmMask, 0, uint32(mask.bmHeight), maskRows, &request.info,
                       gdi::DIB_RGB_COLORS) != mask.bmHeight)
    {
        return false;
    }

    // Done only after both queries, since request's header with the single height drove them; for
    // example, 32 is stored as 64.
    bmp::write32(info + 8, static_cast<uint32>(mask.bmHeight) * 2);
    return true;
}

void qelImageLoaderICO::printHeader(const char* path)
{
    // A null path prints nothing, just like a file that cannot be opened.
    std::FILE* file = path != nullptr ? platform::fs::openCFile(path, "rb") : nullptr;
    if (file == nullptr)
    {
        return;
    }
    // Zeroed: bytes the file lacks print as 0.
    std::vector<unsigned char> data(MAX_HEADER_READ, 0);
    // got limits which entries print; the fixed fields read the zeroed buffer whatever got is.
    const size_t got = std::fread(data.data(), 1, data.size(), file);
    std::fclose(file);

    platform::fs::StdFile& out = platform::fs::StdFile::standardOutput();
    const unsigned char* bytes = data.data();
    out.print("Reading %s\n", path);
    out.print("ICONDIR.idReserved = %d\n", printed16(bytes));
    out.print("ICONDIR.idType = %d\n", printed16(bytes + 2));
    // The count comes from the file and can reach 65,535, but the loop stops at the first entry
    // not wholly inside the bytes read.
    const int count = printed16(bytes + 4);
    out.print("ICONDIR.idCount = %d\n", count);
    out.print("ENTRIES:\n");
    for (int i = 0; i < count && DIRECTORY_BYTES + ENTRY_BYTES * (size_t(i) + 1) <= got; ++i)
    {
        const unsigned char* entry = bytes + DIRECTORY_BYTES + ENTRY_BYTES * size_t(i);
        out.print("ENTRY #%d\n", i);
        out.print("ICONDIR.idEntries[%d].bWidth = %d\n", i, int(entry[0]));
        out.print("ICONDIR.idEntries[%d].bHeight = %d\n", i, int(entry[1]));
        out.print("ICONDIR.idEntries[%d].bColorCount = %d\n", i, int(entry[2]));
        out.print("ICONDIR.idEntries[%d].bReserved = %d\n", i, int(entry[3]));
        out.print("ICONDIR.idEntries[%d].wPlanes = %d\n", i, printed16(entry + 4));
        out.print("ICONDIR.idEntries[%d].wBitCount = %d\n", i, printed16(entry + 6));
        out.print("ICONDIR.idEntries[%d].dwBytesInRes = %d\n", i, printed32(entry + 8));
        out.print("ICONDIR.idEntries[%d].dwImageOffset = %d\n", i, printed32(entry + 12));
    }
    // At offset 22 whatever the entries say.
    const unsigned char* header = bytes + IMAGE_OFFSET;
    out.print("BITMAPINFO.bmiHeader.biSize = %d\n", printed32(header));
    out.print("BITMAPINFO.bmiHeader.biWidth = %d\n", printed32(header + 4));
    out.print("BITMAPINFO.bmiHeader.biHeight = %d\n", printed32(header + 8));
    out.print("BITMAPINFO.bmiHeader.biPlanes = %d\n", printed16(header + 12));
    out.print("BITMAPINFO.bmiHeader.biBitCount = %d\n", printed16(header + 14));
    out.print("BITMAPINFO.bmiHeader.biCompression = %d\n", printed32(header + 16));
    out.print("BITMAPINFO.bmiHeader.biSizeImage = %d\n", printed32(header + 20));
    out.print("BITMAPINFO.bmiHeader.biXPelsPerMeter = %d\n", printed32(header + 24));
    out.print("BITMAPINFO.bmiHeader.biYPelsPerMeter = %d\n", printed32(header + 28));
    out.print("BITMAPINFO.bmiHeader.biClrUsed = %d\n", printed32(header + 32));
    out.print("BITMAPINFO.bmiHeader.biClrImportant = %d\n", printed32(header + 36));
}
} // namespace imaging
} // namespace QELLIB
