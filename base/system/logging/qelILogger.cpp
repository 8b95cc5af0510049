#include "qelILogger.h"

namespace QELLIB
{
qelILogger::~qelILogger()
{
}
} // namespace QELLIB
