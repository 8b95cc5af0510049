#include "qelAnsiCommands.h"

namespace QELLIB
{
namespace console
{
qelAnsiCommands::qelAnsiCommands() = default;
qelAnsiCommands::~qelAnsiCommands() = default;
} // namespace console
} // namespace QELLIB
