#pragma once
// What the request and response sides of the HTTP client share beyond the contract header.

#include "internal/qelWebContext.h"

namespace QELLIB
{
namespace net
{
namespace web
{
// webReceiveBytes with receive flags (PEEK_FLAG looks without taking): the same waits and codes.
int webReceiveWithFlags(WebRequestContext* context, void* buffer, uint32* size, sint32 flags);
// Takes exactly count bytes that a peek has shown to be there: 0, or 9.
int webConsumeBytes(WebRequestContext* context, uint32 count);
} // namespace web
} // namespace net
} // namespace QELLIB
