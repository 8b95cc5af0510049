/*
 * Gives the TGA loader its name and its one extension and hands each load to loadTgaFile, which
 * does all the decoding; the copy operations only pass to the base class.
 */
#include "qelImageLoaderTGA.h"

#include "qelListString.h"
#include "qelNativeImage.h"
#include "internal/qelTgaReader.h"

namespace QELLIB
{
namespace imaging
{
qelImageLoaderTGA::qelImageLoaderTGA()
{
}

qelImageLoaderTGA::qelImageLoaderTGA(const qelImageLoaderTGA& other) : qelImageLoader(other)
{
}

qelImageLoaderTGA::~qelImageLoaderTGA()
{
}

qelImageLoaderTGA& qelImageLoaderTGA::operator=(const qelImageLoaderTGA& other)
{
    qelImageLoader::operator=(other);
    return *this;
}

const char* qelImageLoaderTGA::getName()
{
    return "TGA image loader v1.0";
}

void qelImageLoaderTGA::getManagedExtentions(qelListString& extensions)
{
    extensions.clear();
    extensions.add(qelString("tga"));
}

bool qelImageLoaderTGA::load(const char* path, qelNativeImage& image)
{
    // The result is exactly loadTgaFile's, since path and image are not checked here first.
    return loadTgaFile(path, image);
}
} // namespace imaging
} // namespace QELLIB
