// The process tests' child roles, registered once for this test program.
#include "qelTestProcessRoles.h"
