#pragma once
// The download behind qelWebUtils::downloadUrl when the platform's service fails: a plain GET with
// the library's own HTTP client, the body stored in a file.

#include "qelTypes.h"

#include <cstddef>

namespace QELLIB
{
namespace net
{
namespace web
{
constexpr uint32 WEB_OPTION_TEXT_SIZE = 1024; // the option text and each text field, NUL included

// What the option parser fills; the download sets only the URL.
struct WebClientOptions
{
    char url[WEB_OPTION_TEXT_SIZE] = {};
    char proxyHost[WEB_OPTION_TEXT_SIZE] = {};
    uint16 proxyPort = 0;
    int useProxy = 0;
    int verbose = 0;
    char user[WEB_OPTION_TEXT_SIZE] = {};
    char password[WEB_OPTION_TEXT_SIZE] = {};
    int authType = 0; // 0 none, 1 Basic ('b'), 2 Digest ('d')
};

// Reads the options of a command-line text ("/H:url /R:host:port /C:user@password /A:b /V"). False
// (nothing written past a field) when a value does not fit; an empty URL prints the usage text with
// "Error: /H argument is missing" and gives false.
bool webParseArguments(const char* text, WebClientOptions* options);
// Prints the usage text and the message to standard output.
void webPrintUsage(const char* message);
// 1 stored, 0 the request failed or the body did not arrive whole (the file as it was), -1 refused
// (no URL, the file cannot be written).
int webDownloadToFile(const char* url, const char* file);
// The same, holding at most memoryLimit bytes of the body in memory; the rest waits in a temporary
// file until the body is complete.
int webDownloadToFile(const char* url, const char* file, size_t memoryLimit);
} // namespace web
} // namespace net
} // namespace QELLIB
