#pragma once
// Web utilities: the download of a URL's resource into a local file. The platform's download
// service is asked first; where it fails (always on Linux) the library's own HTTP client fetches
// the resource with a plain GET. The target's mode, owner, hard links and symbolic link stay: a
// large body, held in a file beside the target, takes the place of a target that is a lone file
// of the process's own owner (given its mode), so it needs room once; otherwise the body is written
// into the target itself. A refused or failed response leaves the target as it was.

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

    // Stores the resource of the URL in the file; true once an accepted response's whole body (of
    // any status, a 404 page too) is there. False, with the target as it was, for a body that broke
    // off (a close or reset before its end, a time-out, broken chunk framing); also for a null or
    // empty URL (the usage text goes to standard output for the empty one), a URL with a
    // blank, control byte or byte above 126, a target that cannot be written (both checked before
    // any request), a failed request, a response refused as malformed (status, lengths, a transfer
    // coding other than one lone "chunked", chunk framing), or an "https" URL the platform cannot
    // fetch.
    static bool downloadUrl(const char* url, const char* file);
};
} // namespace net
} // namespace QELLIB
