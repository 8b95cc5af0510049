#pragma once
// The example program's own header of this name: the installed qelLib/ModelBase.h must not hide it,
// nor it the library's.

namespace consumer
{
struct ModelBase
{
    static int kind() { return 7; }
};
} // namespace consumer
