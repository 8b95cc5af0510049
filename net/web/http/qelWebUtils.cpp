#include "qelWebUtils.h"

#include "qelPlatformShell.h"
#include "internal/qelWebDownload.h"

namespace QELLIB
{
namespace net
{
qelWebUtils::qelWebUtils()
{
}

qelWebUtils::qelWebUtils(const qelWebUtils&)
{
}

qelWebUtils::~qelWebUtils()
{
}

qelWebUtils& qelWebUtils::operator=(const qelWebUtils&)
{
    return *this;
}

bool qelWebUtils::downloadUrl(const char* url, const char* file)
{
    if (url == nullptr || file == nullptr)
    {
        return false;
    }
    constexpr uint32 S_OK_RESULT = 0;
    if (platform::shell::urlDownloadToFile(url, file) == S_OK_RESULT)
    {
        return true;
    }
    return web::webDownloadToFile(url, file) == 1;
}
} // namespace net
} // namespace QELLIB
