#include "ToolsVersion.h"

const QELLIB::qelVersion& getToolsVersion()
{
    using QELLIB::qelVersion;
    // Two statics, so the version goes before the flags it was built from when the process ends.
    static const qelVersion::Flags flags(qelVersion::Flags::Minor | qelVersion::Flags::Build | qelVersion::Flags::Trim);
    static const qelVersion version(1, 4, 0, 501, flags);
    return version;
}
