#pragma once
// What the request and response sides of the HTTP client share beyond the contract header.

#include "internal/qelWebContext.h"

namespace QELLIB
{
namespace net
{
namespace web
{
// One receive from the socket itself, the bytes kept ahead left alone: receives first and waits only
// when nothing is there. The codes of webReceiveBytes.
int webReceiveFromSocket(WebRequestContext* context, void* buffer, uint32* size);
// When nothing is kept ahead, one receive into the read-ahead buffer; 0 with bytes ahead, else the
// receive's code (1000: the peer closed).
int webFillAhead(WebRequestContext* context);
// Forgets the bytes kept ahead: they belonged to a connection that is gone.
void webDropAhead(WebRequestContext* context);
} // namespace web
} // namespace net
} // namespace QELLIB
