#include "FileOrientation.h"

namespace QELLIB
{
namespace imaging
{
QEL_ENUM_CLASS_IMPL(FileOrientation, QEL_FILE_ORIENTATION_ROWS)
} // namespace imaging
} // namespace QELLIB
