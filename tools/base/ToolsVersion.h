#pragma once
// The version of the tools family: 1.4.0.501, shown as "1.4.501" (flags Minor, Build and Trim).

#include "qelTypes.h"
#include "qelVersion.h"

// The same object on every call, built on the first one and kept until the process ends. Make the
// first call before starting threads that use it.
QEL_API const QELLIB::qelVersion& getToolsVersion();
