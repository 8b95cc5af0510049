#pragma once
// ImageMagick's convert as an independent reader and writer of image files for the tests: run
// without a shell, bounded by `timeout 60`, its standard error dropped. Tests that need it skip
// when it is not installed.

#include <string>
#include <vector>

namespace qeltest
{
// Whether `convert -version` answers as ImageMagick; asked once per process.
bool imageMagickInstalled();

// Runs `timeout 60 convert <arguments>`; output receives its standard output. True when it ran and
// exited with 0.
bool runConvert(const std::vector<std::string>& arguments, std::string& output);
bool runConvert(const std::vector<std::string>& arguments);

// ImageMagick's reading of an image file as 8-bit RGBA bytes, top row first (`convert <file>
// -depth 8 rgba:-`); empty when it failed.
std::string imageMagickRgba(const std::string& file);
} // namespace qeltest
