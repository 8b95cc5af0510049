#include "internal/qelJpegErrors.h"

#include <jerror.h>

namespace QELLIB
{
namespace imaging
{
namespace internal
{
namespace
{
void jumpBack(j_common_ptr codec)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(codec->err);
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning; these say the decoder filled in for data it did not have.
void noteWarning(j_common_ptr codec, int level)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(codec->err);
    if (level < 0)
    {
        switch (errors->manager.msg_code)
        {
        case JWRN_JPEG_EOF:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
            errors->corrupt = true;
            break;
        default:
            break;
        }
    }
    if (level < 0 && errors->manager.num_warnings++ == 0)
    {
        (*errors->manager.output_message)(codec);
    }
}
} // namespace

jpeg_error_mgr* initJpegErrors(JpegErrors& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.emit_message = noteWarning;
    errors.corrupt = false;
    return manager;
}
} // namespace internal
} // namespace imaging
} // namespace QELLIB
