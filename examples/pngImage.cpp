// Draws an image in memory, saves it as a PNG file and loads it back.
#include "qelColor.h"
#include "qelException.h"
#include "qelImage.h"
#include "qelImageManager.h"
#include "qelNativeImage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace QELLIB;
using namespace QELLIB::imaging;

static bool saveAndLoad(const char* path)
{
    // 24 bits per pixel saves as an RGB PNG, 32 as RGBA.
    qelNativeImage image;
    if (!image.create(qelImage::Mode::Rgb, 24, 64, 32))
    {
        return false;
    }
    image.clear(qelColor::names::CornflowerBlue);
    for (uint32 x = 0; x < image.getWidth(); ++x)
    {
        image.setColor(x, 16, qelColor(255, 128, 0, 255)); // an orange line across
    }

    qelImageManager& images = qelImageManager::getInstance(); // the path's extension chooses the format
    qelNativeImage loaded;
    if (!images.saveImage(path, image) || !images.loadImage(path, loaded))
    {
        return false;
    }
    qelColor corner, line;
    loaded.getColor(0, 0, corner);
    loaded.getColor(10, 16, line);
    std::printf("loaded: %u x %u, %u bits per pixel\n", loaded.getWidth(), loaded.getHeight(),
                static_cast<unsigned>(loaded.getBitsPerPixel()));
    std::printf("pixel (0, 0):   red %3u, green %3u, blue %3u\n", corner.getRed(), corner.getGreen(), corner.getBlue());
    std::printf("pixel (10, 16): red %3u, green %3u, blue %3u\n", line.getRed(), line.getGreen(), line.getBlue());
    return loaded == image; // the same layout and bytes
}

int main()
{
    // A new folder of our own under the system's temporary folder, removed at the end.
    std::string folder = (std::filesystem::temp_directory_path() / "qelPngImage.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/picture.png";
    int result = 0;
    try
    {
        if (saveAndLoad(path.c_str()))
        {
            std::printf("picture.png holds the pixels as drawn\n");
        }
        else
        {
            std::fprintf(stderr, "%s: not saved and loaded back as drawn\n", path.c_str());
            result = 1;
        }
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
        result = 1;
    }
    std::filesystem::remove_all(folder);
    return result;
}
