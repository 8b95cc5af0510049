#pragma once
// Windows icons ("ico"): a loader in name only (load always fails; the manager does not register
// it), which builds icon files in memory from icon handles and prints the headers of icon files.

#include "qelImageLoader.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelMemoryBuffer;

namespace imaging
{
class QEL_API qelImageLoaderICO : public qelImageLoader
{
public:
    qelImageLoaderICO();
    qelImageLoaderICO(const qelImageLoaderICO& other);
    ~qelImageLoaderICO() override;
    qelImageLoaderICO& operator=(const qelImageLoaderICO& other);

    const char* getName() override;                                // "ICO image loader v1.0"
    void getManagedExtentions(qelListString& extensions) override; // "ico"
    // False, touching neither the file nor the image.
    bool load(const char* path, qelNativeImage& image) override;

    // A one-image icon file of the icon (a handle of the platform's icons): directory, entry,
    // info header (height doubled), colour table for 8 bits or less, colour rows, then mask rows,
    // bottom row first. False, file unchanged unless resized, when the handle is not a live icon
    // with a colour bitmap or a graphics call fails; the handles it obtained are released.
    bool saveIcon(uint32 icon, qelMemoryBuffer& file);
    // Prints the directory, its entries and the info header at offset 22 of an icon file (at most
    // its first 102,400 bytes) to the standard output, in signed decimal; bytes the file lacks
    // print as 0, and only entries wholly within the bytes read print. Silent when the file cannot
    // be opened.
    void printHeader(const char* path);
};
} // namespace imaging
} // namespace QELLIB
