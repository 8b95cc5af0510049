/*
 * Runs ImageMagick's convert as a child program through SpawnedProgram under a 60-second timeout.
 * The installed check and the RGBA reading are both built on that one call.
 */
#include "qelImageMagick.h"

#include "qelTestSpawn.h"

namespace qeltest
{
bool imageMagickInstalled()
{
    // Computed on the first call only and reused for the rest of the process.
    static const bool installed = [] {
        std::string output;
        // find == 0 means the output must begin with the version banner.
        return runConvert({"-version"}, output) && output.find("Version: ImageMagick") == 0;
    }();
    return installed;
}

bool runConvert(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    std::vector<std::string> command = {"timeout", "60", "convert"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    SpawnedProgram convert(command);
    // Read to the end before waiting: a large output would otherwise block it on a full pipe.
    convert.readToEnd(output);
    return convert.exitedCleanly();
}

bool runConvert(const std::vector<std::string>& arguments)
{
    std::string output;
    return runConvert(arguments, output);
}

std::string imageMagickRgba(const std::string& file)
{
    std::string output;
    if (!runConvert({file, "-depth", "8", "rgba:-"}, output))
    {
        return std::string();
    }
    return output;
}
} // namespace qeltest
