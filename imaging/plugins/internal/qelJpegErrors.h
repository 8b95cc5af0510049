#pragma once
// libjpeg's standard error manager with its fatal exit turned into a jump back to the caller (the
// standard one ends the process), and a record of the warnings that mean data was missing or made
// up. Not installed.

#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>

namespace QELLIB
{
namespace imaging
{
namespace internal
{
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool corrupt;
};

// Sets up errors and returns the manager to store in the codec's err field. The caller then calls
// setjmp(errors.jump) in the function that owns everything alive across it.
jpeg_error_mgr* initJpegErrors(JpegErrors& errors);
} // namespace internal
} // namespace imaging
} // namespace QELLIB
