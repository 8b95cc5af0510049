#pragma once
// Web utilities: the download of a URL's resource into a local file. The platform's download
// service is asked first; where it fails (always on Linux) the library's own HTTP client fetches
// the resource with a plain GET. A file is replaced only by a complete download: a failed one
// leaves the target as it was.

#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelWebUtils
{
public:
    qelWebUtils();                         // holds no data
    qelWebUtils(const qelWebUtils& other); // nothing to copy
    virtual ~qelWebUtils();

    qelWebUtils& operator=(const qelWebUtils& other); // nothing to assign

    // Stores the resource of the URL in the file; true once the whole body (of any status, a 404
    // page too) is there. False for a null or empty URL (the usage text goes to standard output for
    // the empty one), a target that cannot be written (checked before any request), a failed or
    // broken-off request, or an "https" URL the platform cannot fetch.
    static bool downloadUrl(const char* url, const char* file);
};
} // namespace net
} // namespace QELLIB
