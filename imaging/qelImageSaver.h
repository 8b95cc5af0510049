#pragma once
// A plug-in that writes image files for qelImageManager. No data: construction, copy and assignment
// do nothing. A plug-in keeps no state between calls, so one object serves concurrent saves.

#include "qelTypes.h"

namespace QELLIB
{
class qelListString;

namespace imaging
{
class qelNativeImage;

class QEL_API qelImageSaver
{
public:
    qelImageSaver();
    qelImageSaver(const qelImageSaver& other);
    virtual ~qelImageSaver();
    qelImageSaver& operator=(const qelImageSaver& other);

    // A fixed display text, as "BMP image saver v1.0".
    virtual const char* getName() = 0;
    // Clears extensions, then appends those the plug-in writes: lower case, without the dot.
    virtual void getManagedExtentions(qelListString& extensions) = 0;
    // Writes image to the file; false when it cannot or refuses the image.
    virtual bool save(const char* path, const qelNativeImage& image) = 0;
};
} // namespace imaging
} // namespace QELLIB
