#pragma once
// A plug-in that reads image files for qelImageManager. No data: construction, copy and assignment
// do nothing. A plug-in keeps no state between calls, so one object serves concurrent loads.

#include "qelTypes.h"

namespace QELLIB
{
class qelListString;

namespace imaging
{
class qelNativeImage;

class QEL_API qelImageLoader
{
public:
    qelImageLoader();
    qelImageLoader(const qelImageLoader& other);
    virtual ~qelImageLoader();
    qelImageLoader& operator=(const qelImageLoader& other);

    // A fixed display text, as "BMP image loader v1.0".
    virtual const char* getName() = 0;
    // Clears extensions, then appends those the plug-in reads: lower case, without the dot.
    virtual void getManagedExtentions(qelListString& extensions) = 0;
    // Fills image from the file; false when it cannot (the image may have been created by then).
    virtual bool load(const char* path, qelNativeImage& image) = 0;
};
} // namespace imaging
} // namespace QELLIB
