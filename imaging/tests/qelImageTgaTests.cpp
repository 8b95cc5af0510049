// The TGA loader and the reader behind it: every accepted image kind, plain and run-length coded,
// rows taken bottom first whatever the origin bits say, the refusal of short, unknown, inconsistent
// and oversized files, the messages on the standard error stream, and ImageMagick as an
// independent writer of the same kinds.

#include "qelImageLoaderTGA.h"
#include "qelImageMagick.h"
#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelString.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
using Mode = qelImage::Mode;
using Bytes = std::vector<unsigned char>;

// Takes the left part by value and appends to that copy, so the caller's vector is left unchanged;
// the file builders below chain it, as in header() + id + map + pixels.
Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Keeps the first size bytes, which is how the refusal cases make truncated files; a size larger
// than the data would instead pad with zero bytes.
Bytes cut(Bytes data, size_t size)
{
    data.resize(size);
    return data;
}

// Writes the low byte first, then the next byte; bits above 16 are dropped. For example, 700 is
// written as 0xBC, 0x02.
void put16(Bytes& data, size_t at, uint32 value)
{
    data.at(at) = static_cast<unsigned char>(value);
    data.at(at + 1) = static_cast<unsigned char>(value >> 8);
}

// A TGA file put together from its parts; the identification field's length is that of id.
struct Tga
{
    // The defaults describe a 1 x 1 uncompressed 24-bit file with no identification field and no
    // map. The pixels start empty, so callers must fill them for a loadable file.
    uint8 type = 2;
    uint8 depth = 24;
    uint32 width = 1;
    uint32 height = 1;
    uint8 mapType = 0;
    uint32 mapFirst = 0;
    uint32 mapLength = 0;
    uint8 mapBits = 0;
    uint32 xOrigin = 0;
    uint32 yOrigin = 0;
    uint8 descriptor = 0;
    Bytes id;
    Bytes map;
    Bytes pixels;

    // Lays out the 18-byte header with the same offsets the ImageMagick test reads back: 1 map
    // type, 2 image type, 3 and 5 map first and length, 7 map entry bits, 8 to 15 origins and
    // size, 16 depth, 17 descriptor.
    Bytes header() const
    {
        Bytes data(18, 0);
        // The length is taken modulo 256, so an id of up to 255 bytes is described correctly; the
        // tests stay within that.
        data[0] = static_cast<unsigned char>(id.size());
        data[1] = mapType;
        data[2] = type;
        put16(data, 3, mapFirst);
        put16(data, 5, mapLength);
        data[7] = mapBits;
        put16(data, 8, xOrigin);
        put16(data, 10, yOrigin);
        put16(data, 12, width);
        put16(data, 14, height);
        data[16] = depth;
        data[17] = descriptor;
        return data;
    }

    // The parts go in the order the reader expects, and nothing is added after the pixels.
    Bytes bytes() const { return header() + id + map + pixels; }
};

// Run-length packets: one value repeated count times, or values stored one after the other.
Bytes repeatPacket(size_t count, const Bytes& value)
{
    // Count must be 1 to 128: the high bit marks a repeat and the low seven bits hold count - 1,
    // so 4 copies give 0x83 and 128 give 0xFF.
    return Bytes{static_cast<unsigned char>(0x80 | (count - 1))} + value;
}

Bytes rawPacket(const std::vector<Bytes>& values)
{
    // The header is the number of values less one, with the high bit clear: 4 values give 0x03 and
    // 128 give 0x7F. An empty list would wrap, which the callers avoid.
    Bytes data{static_cast<unsigned char>(values.size() - 1)};
    for (const Bytes& value : values)
    {
        data = data + value;
    }
    return data;
}

// The uncompressed form of the same values, used for plain files and for the twin of a run-length
// file.
Bytes joined(const std::vector<Bytes>& values)
{
    Bytes data;
    for (const Bytes& value : values)
    {
        data = data + value;
    }
    return data;
}

// Equal neighbours become repeat packets, the others raw packets; at most 128 values a packet.
Bytes runLength(const std::vector<Bytes>& values)
{
    // For example, values A A B C C become 0x81 A, then 0x00 B, then 0x81 C. The pair of As is one
    // repeat, B is a raw run of one, and the Cs repeat again.
    Bytes data;
    size_t i = 0;
    while (i < values.size())
    {
        size_t run = 1;
        // Counts how many copies of values[i] follow it, stopping at 128 so the count fits a
        // packet header.
        while (i + run < values.size() && run < 128 && values[i + run] == values[i])
        {
            ++run;
        }
        if (run > 1)
        {
            data = data + repeatPacket(run, values[i]);
            i += run;
            continue;
        }
        std::vector<Bytes> raw;
        // A raw run stops before any value equal to its successor, so that value starts a repeat
        // packet next time round. It never ends up empty, because run == 1 means values[i + 1]
        // differs or i is the last value.
        while (i < values.size() && raw.size() < 128 && (i + 1 == values.size() || values[i + 1] != values[i]))
        {
            raw.push_back(values[i++]);
        }
        data = data + rawPacket(raw);
    }
    return data;
}

// The image's rows, top first, from rows in file order (the file's first row is the bottom one).
Bytes flipRows(const Bytes& fileOrder, size_t rowBytes)
{
    // Walks back from the end one row at a time. For 1 2 3 4 5 6 with 2-byte rows the result is 5
    // 6 3 4 1 2. Bytes left over at the front when the size is not a whole number of rows are
    // dropped, and a zero row size gives nothing.
    Bytes flipped;
    for (size_t end = fileOrder.size(); rowBytes != 0 && end >= rowBytes; end -= rowBytes)
    {
        flipped.insert(flipped.end(), fileOrder.begin() + static_cast<long>(end - rowBytes),
                       fileOrder.begin() + static_cast<long>(end));
    }
    return flipped;
}

Bytes bytesOf(const qelNativeImage& image)
{
    const qelMemoryBuffer& buffer = image.getImageBuffer();
    // An empty image's buffer is not read at all, so zero-width and zero-height images compare as
    // no bytes.
    if (buffer.getSize() == 0)
    {
        return {};
    }
    return Bytes(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

std::string hex(const Bytes& data)
{
    // Each byte becomes two lowercase digits and a space, so {255, 0} is "ff 00 ". Comparing these
    // strings makes a failing gtest message show the bytes readably.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : data)
    {
        text += digits[byte >> 4];
        text += digits[byte & 15];
        text += ' ';
    }
    return text;
}

// What the call writes to file descriptor 2 (the C runtime's stderr, which the library's standard
// error stream writes through), caught in a file of the folder.
std::string capturedStderr(const qeltest::TempDir& dir, const std::function<void()>& call)
{
    // The same file is reused for every capture; O_TRUNC below clears the previous call's text.
    const std::string path = dir.file("stderr.txt");
    // Flushes before redirecting, so output still buffered from earlier calls is not written into
    // this capture.
    std::fflush(stderr);
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Keeps a copy of the real descriptor 2, so it can be put back after the call.
    const int saved = ::dup(2);
    EXPECT_GE(file, 0);
    EXPECT_GE(saved, 0);
    // If the redirection cannot be set up, the call still runs so its side effects happen. The
    // marker text returned cannot equal an expected message, so the test fails visibly.
    if (file < 0 || saved < 0 || ::dup2(file, 2) < 0)
    {
        call();
        return "(stderr not captured)";
    }
    call();
    // Flushes before restoring, so anything the call left buffered lands in the capture file
    // rather than on the real stderr.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::string text;
    EXPECT_TRUE(qeltest::readFileBytes(path, text));
    return text;
}

// Writes the bytes as a .tga file of the folder and loads it; errors receives the stderr output.
bool loadBytes(const qeltest::TempDir& dir, const Bytes& file, qelNativeImage& image, std::string& errors)
{
    // Every load writes over the same image.tga, so each case only sees its own bytes.
    const std::string path = dir.file("image.tga");
    EXPECT_TRUE(qeltest::writeFileBytes(path, std::string(file.begin(), file.end())));
    bool loaded = false;
    // Each load uses a fresh loader, so no state carries over from an earlier case; loaded is set
    // inside the captured call.
    errors = capturedStderr(dir, [&] { loaded = qelImageLoaderTGA().load(path.c_str(), image); });
    return loaded;
}

// ---------------------------------------------------------------------------------------------------
// The pixel kinds: six distinct stored values each and the texels they become

struct Kind
{
    std::string name;
    // 1 is colour-mapped, 2 true colour and 3 gray; the run-length types are 9, 10 and 11.
    uint8 type; // the plain type; the run-length one is 8 more
    // The depth as written in the file header, which may differ from the image's bits below; 15
    // and 16 bits both load as 24.
    uint8 depth;
    Mode mode;
    unsigned char bits;
    // The six values as stored in the file, in the order the file stores them. texels holds what
    // the image should contain for each, at the same position.
    std::vector<Bytes> stored;
    std::vector<Bytes> texels;
    Bytes map; // a 24-bit colour map for the colour-mapped kind, else empty
};

// Seven map entries, stored blue, green, red.
const Bytes kMap = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210};

std::vector<Kind> kinds()
{
    // The expected texels are red, green, blue. The stored forms below are built from these, so
    // each kind's six values stay distinct.
    const std::vector<Bytes> rgb = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 2, 3}, {200, 100, 50}, {17, 34, 51}};
    std::vector<Bytes> bgr;
    std::vector<Bytes> rgba;
    std::vector<Bytes> bgra;
    const unsigned char alphas[] = {0, 255, 128, 1, 77, 254};
    for (size_t i = 0; i < rgb.size(); ++i)
    {
        // The file stores blue first, so the stored value is the texel with its first and third
        // bytes swapped.
        bgr.push_back({rgb[i][2], rgb[i][1], rgb[i][0]});
        rgba.push_back(rgb[i] + Bytes{alphas[i]});
        bgra.push_back(bgr[i] + Bytes{alphas[i]});
    }
    // Two bytes low first: x, 5 bits red, 5 green, 5 blue, each shifted up by 3.
    const std::vector<Bytes> x555 = {{0xFF, 0x7F}, {0x00, 0x80}, {0x00, 0x7C},
                                     {0xE0, 0x03}, {0x1F, 0x00}, {0x34, 0x12}};
    // A worked case: {0x34, 0x12} is 0x1234. Red is (0x1234 >> 10) & 31 = 4, giving 32; green is
    // (0x1234 >> 5) & 31 = 17, giving 136; blue is 0x1234 & 31 = 20, giving 160. {0x00, 0x80} has
    // only the top bit set and so gives black.
    const std::vector<Bytes> fromX555 = {{248, 248, 248}, {0, 0, 0},   {248, 0, 0},
                                         {0, 248, 0},     {0, 0, 248}, {32, 136, 160}};
    const std::vector<Bytes> gray = {{0}, {255}, {1}, {128}, {77}, {200}};
    // Indices into kMap and the entries' red, green, blue.
    const std::vector<Bytes> indices = {{6}, {0}, {3}, {1}, {5}, {2}};
    // Index 6 picks kMap bytes 18 to 20, which are 190, 200, 210 stored blue, green, red. That
    // entry gives the texel 210, 200, 190.
    const std::vector<Bytes> mapped = {{210, 200, 190}, {30, 20, 10},    {120, 110, 100},
                                       {60, 50, 40},    {180, 170, 160}, {90, 80, 70}};
    // Both 15- and 16-bit files load as 24-bit RGB, and only 32-bit files keep an alpha byte.
    return {
        {"colour-mapped", 1, 8, Mode::Rgb, 24, indices, mapped, kMap},
        {"15 bits", 2, 15, Mode::Rgb, 24, x555, fromX555, {}},
        {"16 bits", 2, 16, Mode::Rgb, 24, x555, fromX555, {}},
        {"24 bits", 2, 24, Mode::Rgb, 24, bgr, rgb, {}},
        {"32 bits", 2, 32, Mode::Rgb, 32, bgra, rgba, {}},
        {"8-bit gray", 3, 8, Mode::Grayscale, 8, gray, gray, {}},
    };
}

Tga fileOf(const Kind& kind, uint32 width, uint32 height)
{
    Tga tga;
    tga.type = kind.type;
    tga.depth = kind.depth;
    tga.width = width;
    tga.height = height;
    // A kind with a map becomes a file with map type 1 and 24-bit entries; kMap's 21 bytes give
    // mapLength 7.
    if (!kind.map.empty())
    {
        tga.mapType = 1;
        tga.mapLength = static_cast<uint32>(kind.map.size() / 3);
        tga.mapBits = 24;
        tga.map = kind.map;
    }
    return tga;
}

// ---------------------------------------------------------------------------------------------------
// The plug-in

TEST(qelImageTga, NameAndExtension)
{
    qelImageLoaderTGA loader;
    EXPECT_STREQ("TGA image loader v1.0", loader.getName());
    qelListString extensions;
    // The list is given an entry beforehand, so the size check shows the loader replaces the
    // list's contents rather than appending to them.
    extensions.add(qelString("old"));
    loader.getManagedExtentions(extensions);
    ASSERT_EQ(1u, extensions.size());
    EXPECT_TRUE(extensions[0] == qelString("tga"));
}

// ---------------------------------------------------------------------------------------------------
// Accepted files

TEST(qelImageTga, TheFilesFirstRowIsTheImagesBottomRow)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Every origin bit combination, with the attribute bits too: the origin is never looked at.
    const unsigned char descriptors[] = {0x00, 0x20, 0x10, 0x30, 0x28};
    // 0x20 and 0x10 are the origin bits, and 0x28 adds attribute bits as well. Every one of these
    // descriptors expects the same rows.
    for (unsigned char descriptor : descriptors)
    {
        SCOPED_TRACE("descriptor " + std::to_string(descriptor));
        // 2 x 2, 24 bits: first stored row blue, green; then red, white.
        Tga tga;
        tga.width = 2;
        tga.height = 2;
        tga.descriptor = descriptor;
        // Stored blue, green, red: the first row is blue then green, the second red then white.
        // Loaded top row first, the image is red, white, blue, green as in the expected bytes.
        tga.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        qelNativeImage image;
        std::string errors;
        ASSERT_TRUE(loadBytes(dir, tga.bytes(), image, errors));
        EXPECT_EQ("", errors);
        EXPECT_EQ(Mode::Rgb, image.getMode());
        EXPECT_EQ(24, image.getBitsPerPixel());
        EXPECT_EQ(2u, image.getWidth());
        EXPECT_EQ(2u, image.getHeight());
        EXPECT_EQ(hex({255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}), hex(bytesOf(image)));

        // 16 bits: 0x7FFF is (248, 248, 248), the top bit ignored; 3 x 1.
        tga.depth = 16;
        tga.width = 3;
        tga.height = 1;
        // 0xFFFF has the top bit set and still gives 248, 248, 248; 0x8000 has only that bit and
        // gives black. The descriptor from the loop stays set, since the same Tga is reused.
        tga.pixels = {0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x80};
        ASSERT_TRUE(loadBytes(dir, tga.bytes(), image, errors));
        EXPECT_EQ(hex({248, 248, 248, 248, 248, 248, 0, 0, 0}), hex(bytesOf(image)));

        // 8-bit gray, 2 x 3: one byte a pixel, rows flipped.
        tga.type = 3;
        tga.depth = 8;
        tga.width = 2;
        tga.height = 3;
        // Rows are [1 2] [3 4] [5 6] in file order; flipped, they give 5 6 3 4 1 2.
        tga.pixels = {1, 2, 3, 4, 5, 6};
        ASSERT_TRUE(loadBytes(dir, tga.bytes(), image, errors));
        EXPECT_EQ(Mode::Grayscale, image.getMode());
        EXPECT_EQ(8, image.getBitsPerPixel());
        EXPECT_EQ(hex({5, 6, 3, 4, 1, 2}), hex(bytesOf(image)));
    }
}

TEST(qelImageTga, EveryAcceptedKindLoadsPlainAndRunLength)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // 4 x 3 pixels by index into the kind's values: repeat packets cross row ends (pixels 3-4,
    // 7-9), raw ones sit inside rows.
    const uint32 width = 4;
    const uint32 height = 3;
    // Rows in file order are 0 0 0 1, then 1 2 3 4, then 4 4 5 0. runLength turns these into
    // repeats of 3, 2 and 3 and raw runs of 2, 2.
    const size_t order[] = {0, 0, 0, 1, 1, 2, 3, 4, 4, 4, 5, 0};

    struct Variant
    {
        const char* name;
        std::function<void(Tga&)> change;
        bool colourMapped; // applies to the colour-mapped kind too
    };
    // Each variant changes the header or the bytes around the pixels but must not change the
    // loaded image.
    const std::vector<Variant> variants = {
        {"as is", [](Tga&) {}, true},
        {"a 9-byte identification field", [](Tga& t) { t.id = {'i', 'd', 0, 1, 2, 3, 4, 0xFF, 'x'}; }, true},
        {"a 255-byte identification field", [](Tga& t) { t.id = Bytes(255, 0xA5); }, true},
        {"top-left origin bit", [](Tga& t) { t.descriptor = 0x20; }, true},
        {"origin bits, attribute bits and origin fields",
         [](Tga& t) {
             t.descriptor = 0x38;
             t.xOrigin = 3;
             t.yOrigin = 700;
         },
         true},
        // Not used: indices count from the map's start.
        {"a first map entry field", [](Tga& t) { t.mapFirst = 4; }, true},
        {"trailing bytes", [](Tga& t) { t.pixels = t.pixels + Bytes(40, 0x99); }, true},
        {"an unused 24-bit colour map",
         [](Tga& t) {
             t.mapType = 1;
             t.mapLength = 5;
             t.mapBits = 24;
             t.map = Bytes(15, 0xEE);
         },
         false},
        {"an unused 16-bit colour map and an identification field",
         [](Tga& t) {
             t.id = {7, 7, 7};
             // Four 16-bit entries take 8 bytes, and the 3-byte identification field comes before
             // them.
             t.mapType = 1;
             t.mapLength = 4;
             t.mapBits = 16;
             t.map = Bytes(8, 0xEE);
         },
         false},
        {"an unused 32-bit colour map",
         [](Tga& t) {
             t.mapType = 1;
             t.mapLength = 3;
             t.mapBits = 32;
             t.map = Bytes(12, 0xEE);
         },
         false},
        // Two bytes per 15-bit entry, as writers store it: 3 entries are 6 bytes, not 3 x 15 / 8.
        {"an unused 15-bit colour map",
         [](Tga& t) {
             t.mapType = 1;
             t.mapLength = 3;
             t.mapBits = 15;
             t.map = Bytes(6, 0xEE);
         },
         false},
    };

    for (const Kind& kind : kinds())
    {
        std::vector<Bytes> stored;
        Bytes fileOrder;
        for (size_t index : order)
        {
            // stored is what the file holds and fileOrder is what the image should hold, both in
            // file row order. They are built from the same indices so the two stay aligned.
            stored.push_back(kind.stored[index]);
            fileOrder = fileOrder + kind.texels[index];
        }
        // 3 for the RGB kinds (15 and 16 bits included, though they store 2 bytes), 4 for 32 bits
        // and 1 for gray. A 24-bit row is thus 12 bytes here.
        const size_t components = kind.texels[0].size();
        const Bytes expected = flipRows(fileOrder, width * components);
        for (bool runLengthCoded : {false, true})
        {
            for (const Variant& variant : variants)
            {
                if (!kind.map.empty() && !variant.colourMapped)
                {
                    continue;
                }
                SCOPED_TRACE(kind.name + (runLengthCoded ? ", run-length, " : ", plain, ") + variant.name);
                Tga tga = fileOf(kind, width, height);
                if (runLengthCoded)
                {
                    // Run-length types are the plain ones plus 8: 1 becomes 9, 2 becomes 10, 3
                    // becomes 11.
                    tga.type = static_cast<uint8>(kind.type + 8);
                    tga.pixels = runLength(stored);
                }
                else
                {
                    tga.pixels = joined(stored);
                }
                // The variant runs after the pixels are set, so trailing bytes are appended to the
                // coded stream as well.
                variant.change(tga);
                qelNativeImage image;
                std::string errors;
                ASSERT_TRUE(loadBytes(dir, tga.bytes(), image, errors));
                EXPECT_EQ("", errors);
                EXPECT_EQ(kind.mode, image.getMode());
                EXPECT_EQ(kind.bits, image.getBitsPerPixel());
                EXPECT_EQ(width, image.getWidth());
                EXPECT_EQ(height, image.getHeight());
                EXPECT_EQ(hex(expected), hex(bytesOf(image)));
            }
        }
    }
}

TEST(qelImageTga, RunLengthPacketsDecodeLikeTheUncompressedTwin)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A packet: count copies of one value, or the values themselves.
    struct Packet
    {
        bool repeat;
        size_t count;
        // A raw packet of count 3 starting at 9 holds values 9, 10 and 11.
        size_t first; // the first value's number; a raw packet's next values follow on
    };
    struct Case
    {
        const char* name;
        uint32 width;
        uint32 height;
        std::vector<Packet> packets;
    };
    const std::vector<Case> cases = {
        {"one raw packet a row", 3, 2, {{false, 3, 0}, {false, 3, 3}}},
        {"one repeat packet for the image", 3, 2, {{true, 6, 0}}},
        {"one raw packet for the image", 3, 2, {{false, 6, 0}}},
        {"a raw packet across the row end", 3, 2, {{false, 4, 0}, {true, 2, 9}}},
        {"a repeat packet across the row end", 3, 2, {{true, 4, 0}, {false, 2, 9}}},
        {"a repeat packet across two row ends", 2, 4, {{false, 1, 0}, {true, 6, 1}, {false, 1, 2}}},
        {"128-value packets", 130, 2, {{true, 128, 0}, {false, 128, 1}, {true, 4, 200}}},
        {"single-value packets", 2, 2, {{false, 1, 0}, {true, 1, 1}, {false, 1, 2}, {true, 1, 3}}},
        {"a last repeat packet past the end", 3, 2, {{false, 4, 0}, {true, 5, 4}}},
        {"a last raw packet past the end", 3, 2, {{false, 4, 0}, {false, 5, 4}}},
        {"a last 128-value raw packet past the end", 3, 2, {{true, 5, 0}, {false, 128, 1}}},
        {"a single packet past the end", 2, 1, {{true, 128, 7}}},
    };
    for (uint8 depth : {24, 32})
    {
        const size_t bytes = depth / 8u;
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::to_string(depth) + " bits, " + test.name);
            // Value n is stored as bytes derived from n, so that every value differs.
            auto value = [&](size_t n) {
                Bytes stored;
                for (size_t b = 0; b < bytes; ++b)
                {
                    // The first byte is n * 7 + 1 modulo 256, and 7 is odd, so any n below 256
                    // gets its own first byte. The numbers used here stay below 256, the highest
                    // being 200.
                    stored.push_back(static_cast<unsigned char>(n * 7 + b * 61 + 1));
                }
                return stored;
            };
            Bytes stream;
            std::vector<Bytes> expanded;
            for (const Packet& packet : test.packets)
            {
                if (packet.repeat)
                {
                    stream = stream + repeatPacket(packet.count, value(packet.first));
                    // Records what the packet decodes to, so the twin can be built from the same
                    // values.
                    expanded.insert(expanded.end(), packet.count, value(packet.first));
                }
                else
                {
                    std::vector<Bytes> values;
                    for (size_t i = 0; i < packet.count; ++i)
                    {
                        values.push_back(value(packet.first + i));
                    }
                    stream = stream + rawPacket(values);
                    expanded.insert(expanded.end(), values.begin(), values.end());
                }
            }
            const size_t pixels = static_cast<size_t>(test.width) * test.height;
            ASSERT_GE(expanded.size(), pixels);
            // Values past the last pixel are dropped. The loader must stop at the image's size and
            // ignore the rest of the final packet.
            expanded.resize(pixels);

            Tga plain;
            plain.type = 2;
            plain.depth = depth;
            plain.width = test.width;
            plain.height = test.height;
            plain.pixels = joined(expanded);
            // The coded file copies the twin's header and changes only the type, 2 to 10, and the
            // pixel bytes.
            Tga coded = plain;
            coded.type = 10;
            coded.pixels = stream;

            qelNativeImage twin;
            qelNativeImage image;
            std::string errors;
            ASSERT_TRUE(loadBytes(dir, plain.bytes(), twin, errors));
            ASSERT_TRUE(loadBytes(dir, coded.bytes(), image, errors));
            EXPECT_EQ("", errors);
            EXPECT_EQ(depth, image.getBitsPerPixel());
            EXPECT_EQ(test.width, image.getWidth());
            EXPECT_EQ(test.height, image.getHeight());
            // Compares the two images as wholes through the class's own equality operator. The
            // byte check below then pins the content down independently.
            EXPECT_TRUE(image == twin);

            // And the twin is the values reordered to red, green, blue (alpha), rows flipped.
            Bytes fileOrder;
            for (const Bytes& stored : expanded)
            {
                Bytes texel = stored;
                // Swapping the first and third bytes turns blue, green, red (alpha) into red,
                // green, blue; a fourth byte stays in place.
                std::swap(texel[0], texel[2]);
                fileOrder = fileOrder + texel;
            }
            EXPECT_EQ(hex(flipRows(fileOrder, test.width * bytes)), hex(bytesOf(image)));
        }
    }
}

TEST(qelImageTga, AZeroWidthOrHeightGivesAnEmptyImage)
{
    // Nothing to read and nothing to copy: the loader succeeds with an image of no bytes.
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case
    {
        uint8 type;
        uint8 depth;
        uint32 width;
        uint32 height;
        Mode mode;
        unsigned char bits;
    };
    const Case cases[] = {
        {2, 24, 0, 0, Mode::Rgb, 24},     {2, 24, 0, 5, Mode::Rgb, 24},     {2, 24, 5, 0, Mode::Rgb, 24},
        {2, 32, 0, 65535, Mode::Rgb, 32}, {2, 16, 65535, 0, Mode::Rgb, 24}, {10, 24, 0, 3, Mode::Rgb, 24},
        {10, 32, 3, 0, Mode::Rgb, 32},    {3, 8, 0, 4, Mode::Grayscale, 8}, {11, 8, 4, 0, Mode::Grayscale, 8},
        {1, 8, 0, 2, Mode::Rgb, 24},      {9, 8, 2, 0, Mode::Rgb, 24},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE("type " + std::to_string(test.type) + ", " + std::to_string(test.depth) + " bits, " +
                     std::to_string(test.width) + " x " + std::to_string(test.height));
        Tga tga;
        tga.type = test.type;
        tga.depth = test.depth;
        tga.width = test.width;
        tga.height = test.height;
        // Colour-mapped files get a one-entry map, since the refusal test shows type 1 without a
        // map is refused.
        if (test.type == 1 || test.type == 9)
        {
            tga.mapType = 1;
            tga.mapLength = 1;
            tga.mapBits = 24;
            tga.map = {1, 2, 3};
        }
        qelNativeImage image;
        std::string errors;
        ASSERT_TRUE(loadBytes(dir, tga.bytes(), image, errors));
        EXPECT_EQ("", errors);
        EXPECT_EQ(test.mode, image.getMode());
        EXPECT_EQ(test.bits, image.getBitsPerPixel());
        EXPECT_EQ(test.width, image.getWidth());
        EXPECT_EQ(test.height, image.getHeight());
        // The loader still reports the mode, depth and size from the header, and the buffer holds
        // no bytes.
        EXPECT_EQ(0u, image.getImageBuffer().getSize());
    }
}

// ---------------------------------------------------------------------------------------------------
// Refused files

TEST(qelImageTga, RefusedFilesGiveFalse)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());

    auto file = [](uint8 type, uint8 depth, uint32 width, uint32 height, const Bytes& pixels) {
        Tga tga;
        tga.type = type;
        tga.depth = depth;
        tga.width = width;
        tga.height = height;
        tga.pixels = pixels;
        return tga;
    };
    // Colour-mapped, 3 entries, 2 x 2.
    auto mapped = [&](uint8 type, const Bytes& pixels) {
        // Three 24-bit entries take 9 map bytes, and the 2 x 2 pixels are four one-byte indices,
        // valid from 0 to 2.
        Tga tga = file(type, 8, 2, 2, pixels);
        tga.mapType = 1;
        tga.mapLength = 3;
        tga.mapBits = 24;
        tga.map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        return tga;
    };
    const Tga rgb = file(2, 24, 2, 2, Bytes(12, 0x40));
    // 18 header bytes plus 12 pixel bytes, 30 in all; the short cases cut it at 29 and 27.
    const Bytes rgbBytes = rgb.bytes();
    const Tga gray = file(3, 8, 3, 2, Bytes(6, 0x40));
    const Tga map = mapped(1, {0, 1, 2, 1});

    Tga withShortId = rgb;
    // The cuts below end 4 bytes into this 10-byte field and right after it.
    withShortId.id = Bytes(10, 'i');
    // Five entries need 15 map bytes, while only 9 map bytes and 4 index bytes, 13 in all, follow
    // the header.
    Tga withLongMapGap = map;
    withLongMapGap.mapLength = 5; // the map then reaches into the pixels and the file ends inside it
    Tga trueColourMap = rgb;
    trueColourMap.mapType = 1;
    trueColourMap.mapLength = 4;
    trueColourMap.mapBits = 24;
    // A 12-byte map in a true-colour file; cutting at 18 + 11 ends it one byte short.
    trueColourMap.map = Bytes(12, 0xEE);

    // Takes the Tga by value, so the shared base files are not changed.
    auto changed = [](Tga tga, const std::function<void(Tga&)>& change) {
        change(tga);
        return tga.bytes();
    };
    // The only message a refusal prints here. Type 0 and files of known types with bad contents
    // are refused with nothing on stderr.
    auto unknown = [](int type) { return "error: unknown TGA image type " + std::to_string(type) + "!\n"; };

    struct Case
    {
        std::string name;
        Bytes file;
        std::string errors;
    };
    const std::vector<Case> cases = {
        // Short parts
        {"an empty file", {}, ""},
        {"a 1-byte file", cut(rgbBytes, 1), ""},
        {"a 17-byte header", cut(rgbBytes, 17), ""},
        {"a header alone", cut(rgbBytes, 18), ""},
        {"a short identification field", cut(withShortId.bytes(), 18 + 4), ""},
        {"an identification field and nothing after it", cut(withShortId.bytes(), 18 + 10), ""},
        {"a short colour map", cut(map.bytes(), 18 + 6), ""},
        {"a colour map one byte short", cut(map.bytes(), 18 + 8), ""},
        {"a colour map longer than the file", withLongMapGap.bytes(), ""},
        {"a short unused colour map", cut(trueColourMap.bytes(), 18 + 11), ""},
        {"24-bit pixels one byte short", cut(rgbBytes, rgbBytes.size() - 1), ""},
        {"24-bit pixels one pixel short", cut(rgbBytes, rgbBytes.size() - 3), ""},
        {"32-bit pixels one byte short", cut(file(2, 32, 2, 2, Bytes(16, 1)).bytes(), 18 + 15), ""},
        {"16-bit pixels one byte short", cut(file(2, 16, 2, 2, Bytes(8, 1)).bytes(), 18 + 7), ""},
        {"gray pixels one byte short", cut(gray.bytes(), 18 + 5), ""},
        {"colour-mapped pixels one byte short", cut(map.bytes(), map.bytes().size() - 1), ""},
        {"a large image's pixels short", cut(file(2, 24, 300, 300, Bytes(270000, 9)).bytes(), 18 + 200000), ""},
        // Run-length streams that end early; they never start over
        {"no packets", file(10, 24, 2, 2, {}).bytes(), ""},
        {"the stream ends after a packet header", file(10, 24, 2, 2, {0x83}).bytes(), ""},
        {"the stream ends inside a repeated value", file(10, 24, 2, 2, {0x83, 1, 2}).bytes(), ""},
        {"the stream ends after a raw packet header", file(10, 24, 2, 2, {0x03}).bytes(), ""},
        {"the stream ends inside a raw run", file(10, 24, 2, 2, {0x03, 1, 2, 3, 4, 5, 6, 7}).bytes(), ""},
        {"the stream ends between packets", file(10, 24, 2, 2, {0x82, 1, 2, 3}).bytes(), ""},
        {"a second packet header and nothing more", file(10, 32, 2, 2, {0x82, 1, 2, 3, 4, 0x80}).bytes(), ""},
        {"gray packets short", file(11, 8, 3, 2, {0x81, 5, 0x02, 1, 2}).bytes(), ""},
        {"16-bit packets short", file(10, 16, 2, 1, {0x01, 1, 2, 3}).bytes(), ""},
        {"colour-mapped packets short", mapped(9, {0x82, 1}).bytes(), ""},
        // Image types
        {"type 0", file(0, 24, 2, 2, Bytes(12, 0)).bytes(), ""},
        {"type 0 without data", file(0, 0, 0, 0, {}).bytes(), ""},
        {"type 4", file(4, 24, 2, 2, Bytes(12, 0)).bytes(), unknown(4)},
        {"type 8", file(8, 24, 2, 2, Bytes(12, 0)).bytes(), unknown(8)},
        {"type 12", file(12, 24, 2, 2, Bytes(12, 0)).bytes(), unknown(12)},
        {"type 32", file(32, 24, 2, 2, Bytes(12, 0)).bytes(), unknown(32)},
        {"type 33", file(33, 24, 2, 2, Bytes(12, 0)).bytes(), unknown(33)},
        {"type 255", file(255, 24, 2, 2, Bytes(12, 0)).bytes(), unknown(255)},
        {"type 32 with a header alone", file(32, 24, 2, 2, {}).bytes(), unknown(32)},
        // Colour-mapped files
        {"type 1 without a map", file(1, 8, 2, 2, {0, 1, 2, 1}).bytes(), ""},
        {"type 9 without a map", file(9, 8, 2, 2, {0x83, 0}).bytes(), ""},
        {"type 1 with map type 0 and a map length", changed(mapped(1, {0, 1, 2, 1}), [](Tga& t) { t.mapType = 0; }),
         ""},
        {"16-bit map entries",
         changed(mapped(1, {0, 1, 2, 1}),
                 [](Tga& t) {
                     t.mapBits = 16;
                     t.map = Bytes(6, 1);
                 }),
         ""},
        {"15-bit map entries",
         changed(mapped(1, {0, 1, 2, 1}),
                 [](Tga& t) {
                     t.mapBits = 15;
                     t.map = Bytes(6, 1);
                 }),
         ""},
        {"32-bit map entries",
         changed(mapped(1, {0, 1, 2, 1}),
                 [](Tga& t) {
                     t.mapBits = 32;
                     t.map = Bytes(12, 1);
                 }),
         ""},
        {"32-bit map entries, run-length",
         changed(mapped(9, {0x83, 0}),
                 [](Tga& t) {
                     t.mapBits = 32;
                     t.map = Bytes(12, 1);
                 }),
         ""},
        {"16-bit indices", changed(mapped(1, Bytes(8, 0)), [](Tga& t) { t.depth = 16; }), ""},
        {"16-bit indices, run-length", changed(mapped(9, {0x83, 0, 0}), [](Tga& t) { t.depth = 16; }), ""},
        {"24-bit indices", changed(mapped(1, Bytes(12, 0)), [](Tga& t) { t.depth = 24; }), ""},
        {"an index at the map's length", mapped(1, {0, 1, 3, 1}).bytes(), ""},
        {"an index past the map's length", mapped(1, {0, 1, 2, 255}).bytes(), ""},
        {"an index at the map's length first", mapped(1, {3, 0, 0, 0}).bytes(), ""},
        {"a repeated index at the map's length", mapped(9, {0x81, 0, 0x81, 3}).bytes(), ""},
        {"a raw index at the map's length", mapped(9, {0x03, 0, 1, 3, 2}).bytes(), ""},
        {"a repeated index past the map's length", mapped(9, {0x83, 200}).bytes(), ""},
        {"any index with an empty map",
         changed(mapped(1, {0, 0, 0, 0}),
                 [](Tga& t) {
                     t.mapLength = 0;
                     t.map.clear();
                 }),
         ""},
        // True-colour depths
        {"true colour at 8 bits", file(2, 8, 2, 2, Bytes(4, 0)).bytes(), ""},
        {"true colour at 33 bits", file(2, 33, 2, 2, Bytes(20, 0)).bytes(), ""},
        {"true colour at 0 bits", file(2, 0, 2, 2, Bytes(12, 0)).bytes(), ""},
        {"true colour at 17 bits", file(2, 17, 2, 2, Bytes(12, 0)).bytes(), ""},
        {"true colour at 255 bits", file(2, 255, 2, 2, Bytes(200, 0)).bytes(), ""},
        {"run-length true colour at 8 bits", file(10, 8, 2, 2, {0x83, 0}).bytes(), ""},
        {"run-length true colour at 33 bits", file(10, 33, 2, 2, {0x83, 0, 0, 0, 0, 0}).bytes(), ""},
        // Gray with alpha: the reader's two-byte texels have no image kind
        {"16-bit gray", file(3, 16, 2, 2, Bytes(8, 0x30)).bytes(), ""},
        {"16-bit gray, run-length", file(11, 16, 2, 2, {0x83, 0x30, 0xFF}).bytes(), ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        qelNativeImage image;
        std::string errors;
        // Each case must both fail and print exactly its expected text; an empty string means a
        // silent refusal.
        EXPECT_FALSE(loadBytes(dir, test.file, image, errors));
        EXPECT_EQ(test.errors, errors);
    }
}

TEST(qelImageTga, HugeImagesAreRefusedAtOnce)
{
    // More than 4,294,967,295 bytes of texels: refused from the header, before any allocation.
    // The time bound only guards against touching gigabytes; it is not a speed goal.
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case
    {
        uint8 type;
        uint8 depth;
        uint32 width;
        uint32 height;
    };
    // 65535 squared is 4,294,836,225 pixels, past the limit at 2 or more bytes each. 32768 squared
    // times 4 is exactly 4,294,967,296, one over. 37838 squared times 3 is 4,295,142,732, while
    // 37837 squared times 3 is 4,294,915,707 and would fit.
    const Case cases[] = {
        {2, 32, 65535, 65535}, {10, 32, 65535, 65535}, {2, 24, 65535, 65535},  {10, 24, 65535, 65535},
        {2, 16, 65535, 65535}, {2, 32, 32768, 32768},  {10, 32, 32768, 32768}, {2, 24, 37838, 37838},
        {1, 8, 65535, 65535},  {9, 8, 65535, 65535},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE("type " + std::to_string(test.type) + ", " + std::to_string(test.depth) + " bits, " +
                     std::to_string(test.width) + " x " + std::to_string(test.height));
        Tga tga;
        tga.type = test.type;
        tga.depth = test.depth;
        tga.width = test.width;
        tga.height = test.height;
        // Colour-mapped cases get a valid one-entry map, so only the size can cause the refusal.
        if (test.type == 1 || test.type == 9)
        {
            tga.mapType = 1;
            tga.mapLength = 1;
            tga.mapBits = 24;
            tga.map = {1, 2, 3};
        }
        // Enough repeat packets of index or value 0 for a reader that went on to decode.
        const Bytes packet = repeatPacket(128, Bytes(test.depth / 8u, 0));
        // 2000 packets of 128 values each describe 256,000 pixels.
        for (int i = 0; i < 2000; ++i)
        {
            tga.pixels.insert(tga.pixels.end(), packet.begin(), packet.end());
        }
        qelNativeImage image;
        std::string errors;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(loadBytes(dir, tga.bytes(), image, errors));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(20));
        // A size refusal prints nothing, like the other content refusals.
        EXPECT_EQ("", errors);
    }
}

TEST(qelImageTga, AFileThatCannotBeOpenedIsNamed)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The cases are a missing file, a file in a folder that does not exist, and the folder itself;
    // all three expect the same message naming the path.
    const std::string paths[] = {dir.file("missing.tga"), dir.file("no folder/missing.tga"), dir.path()};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        qelNativeImage image;
        bool loaded = true;
        // No image.tga is written here; the path is handed to the loader as it is.
        const std::string errors = capturedStderr(dir, [&] { loaded = qelImageLoaderTGA().load(path.c_str(), image); });
        EXPECT_FALSE(loaded);
        EXPECT_EQ("error: couldn't open \"" + path + "\"!\n", errors);
    }
}

// ---------------------------------------------------------------------------------------------------
// ImageMagick as an independent writer

TEST(qelImageTga, ImageMagicksFilesLoadToItsOwnPixels)
{
    if (!qeltest::imageMagickInstalled())
    {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // 37 x 5, under 256 colours (so a palette holds them all), with runs for repeat packets.
    const uint32 width = 37;
    const uint32 height = 5;
    std::string rgb;
    std::string rgba;
    std::string gray;
    for (uint32 y = 0; y < height; ++y)
    {
        for (uint32 x = 0; x < width; ++x)
        {
            // The first 20 pixels of even rows share one colour per row, giving RLE writers runs
            // to encode. 37 x 5 is 185 pixels, so there are at most 185 distinct colours.
            const bool run = x < 20 && y % 2 == 0;
            // The casts keep the low 8 bits, so the formulas wrap round rather than overflow the
            // byte.
            const unsigned char r = static_cast<unsigned char>(run ? 200 : x * 37 + y * 11);
            const unsigned char g = static_cast<unsigned char>(run ? 40 * y : x * 5 + y * 101);
            const unsigned char b = static_cast<unsigned char>(run ? 7 : x * 13 + y * 3 + 1);
            // Alpha is 255 in runs and 1 to 254 elsewhere.
            const unsigned char a = static_cast<unsigned char>(run ? 255 : 1 + (x * 7 + y * 19) % 254);
            rgb += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
            rgba += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), static_cast<char>(a)};
            gray += static_cast<char>(run ? 90 : x * 7 + y * 31);
        }
    }
    // The raw files carry no header, so their names end in the format used as the input prefix
    // below.
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("in.rgb"), rgb));
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("in.rgba"), rgba));
    ASSERT_TRUE(qeltest::writeFileBytes(dir.file("in.gray"), gray));

    struct Case
    {
        const char* name;
        std::string format; // of the raw input and of the dump
        std::vector<std::string> options;
        int type;
        int depth;
        int mapType;
        Mode mode;
        unsigned char bits;
        bool topLeft = false;
    };
    const std::vector<Case> cases = {
        {"24 bits", "rgb", {}, 2, 24, 0, Mode::Rgb, 24},
        {"24 bits, run-length", "rgb", {"-compress", "RLE"}, 10, 24, 0, Mode::Rgb, 24},
        {"32 bits", "rgba", {}, 2, 32, 0, Mode::Rgb, 32},
        {"32 bits, run-length", "rgba", {"-compress", "RLE"}, 10, 32, 0, Mode::Rgb, 32},
        {"colour-mapped", "rgb", {"-type", "Palette"}, 1, 8, 1, Mode::Rgb, 24},
        {"colour-mapped, run-length", "rgb", {"-type", "Palette", "-compress", "RLE"}, 9, 8, 1, Mode::Rgb, 24},
        {"gray", "gray", {"-type", "Grayscale"}, 3, 8, 0, Mode::Grayscale, 8},
        {"gray, run-length", "gray", {"-type", "Grayscale", "-compress", "RLE"}, 11, 8, 0, Mode::Grayscale, 8},
        // The same rows marked top-left: only the descriptor changes.
        {"24 bits, top-left", "rgb", {"-orient", "TopLeft"}, 2, 24, 0, Mode::Rgb, 24, true},
        {"32 bits, run-length, top-left",
         "rgba",
         {"-orient", "TopLeft", "-compress", "RLE"},
         10,
         32,
         0,
         Mode::Rgb,
         32,
         true},
        {"colour-mapped, run-length, top-left",
         "rgb",
         {"-orient", "TopLeft", "-type", "Palette", "-compress", "RLE"},
         9,
         8,
         1,
         Mode::Rgb,
         24,
         true},
        {"gray, top-left", "gray", {"-orient", "TopLeft", "-type", "Grayscale"}, 3, 8, 0, Mode::Grayscale, 8, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string path = dir.file("magick.tga");
        // Headerless rgb, rgba and gray input needs its size and channel depth given before it is
        // read.
        std::vector<std::string> arguments = {"-size", std::to_string(width) + "x" + std::to_string(height), "-depth",
                                              "8", test.format + ":" + dir.file("in." + test.format)};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        arguments.push_back(path);
        ASSERT_TRUE(qeltest::runConvert(arguments));
        std::string text;
        ASSERT_TRUE(qeltest::readFileBytes(path, text));
        const Bytes file(text.begin(), text.end());
        ASSERT_GE(file.size(), 18u);
        // The checks read the header at the offsets Tga::header writes. Width and height are
        // little-endian 16-bit values at 12 and 14, and 0x30 masks the two origin bits.
        EXPECT_EQ(test.type, file[2]);
        EXPECT_EQ(test.depth, file[16]);
        // Any nonzero map type byte counts as having a map.
        EXPECT_EQ(test.mapType, file[1] != 0 ? 1 : 0);
        EXPECT_EQ(width, file[12] + 256u * file[13]);
        EXPECT_EQ(height, file[14] + 256u * file[15]);
        EXPECT_EQ(test.topLeft ? 0x20 : 0, file[17] & 0x30);

        // ImageMagick keeps the stored rows in their file order and notes the origin as the image's
        // orientation, which its writer puts back in the descriptor: the raw pixels it was given
        // thus come back unchanged, but as the file's first rows, under an origin bit that says
        // bottom-left. Only -auto-orient applies the origin, and that is the reading to compare with.
        std::string dump;
        // The format: prefix with - as the output name sends the raw pixels to the captured output
        // instead of a file.
        ASSERT_TRUE(qeltest::runConvert({path, "-depth", "8", test.format + ":-"}, dump));
        // The raw input this case was made from.
        const std::string& source = test.format == "rgb" ? rgb : test.format == "rgba" ? rgba : gray;
        EXPECT_TRUE(dump == source);
        ASSERT_TRUE(qeltest::runConvert({path, "-auto-orient", "-depth", "8", test.format + ":-"}, dump));
        // Only the size is checked here; the auto-oriented content is compared with the loaded
        // image below.
        ASSERT_EQ(source.size(), dump.size());

        qelNativeImage image;
        std::string errors;
        const bool loaded = loadBytes(dir, file, image, errors);
        // Byte 7 is the map entry size. A writer that chose other than 24-bit entries yields a
        // file the loader must refuse, and the pixel checks are skipped.
        if (test.mapType == 1 && file[7] != 24)
        {
            // A map of other than 24-bit entries is refused.
            EXPECT_FALSE(loaded) << "map entries of " << int(file[7]) << " bits";
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ("", errors);
        EXPECT_EQ(test.mode, image.getMode());
        EXPECT_EQ(test.bits, image.getBitsPerPixel());
        EXPECT_EQ(width, image.getWidth());
        EXPECT_EQ(height, image.getHeight());
        // The auto-oriented dump is top row first with the origin honoured; the loader takes every
        // file as bottom row first, so the two agree for a bottom-left file, and a file with the
        // top-left bit set loads as the dump upside down.
        const Bytes dumped(dump.begin(), dump.end());
        // A row is 111 bytes for rgb, 148 for rgba and 37 for gray, since the dump holds exactly
        // height rows.
        const size_t rowBytes = dumped.size() / height;
        const Bytes expected = test.topLeft ? flipRows(dumped, rowBytes) : dumped;
        EXPECT_EQ(hex(expected), hex(bytesOf(image)));
    }
}
} // namespace
