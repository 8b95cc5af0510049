/*
 * Fans each onDataReceived call out to up to three listeners held in atomics: the pre delegate,
 * then the main delegate, then the post delegate, each given the same socket, buffer, length and
 * sender. The setters and getters only store or load one pointer, so a listener can be swapped
 * from another thread while a delivery runs.
 */
#include "qelSocketDataMonitorDelegate.h"

namespace QELLIB
{
namespace net
{
// Out of line so the interfaces' type information lives once, in this library.
qelSocketDataMonitorDelegate::IPreDelegate::~IPreDelegate() = default;
qelSocketDataMonitorDelegate::IPostDelegate::~IPostDelegate() = default;

// With all three null, a delivery does nothing.
qelSocketDataMonitorDelegate::qelSocketDataMonitorDelegate()
    : mPreDelegate(nullptr), mDelegate(nullptr), mPostDelegate(nullptr)
{
}

qelSocketDataMonitorDelegate::qelSocketDataMonitorDelegate(IPreDelegate* preDelegate,
                                                           qelSocketDataMonitor::IDataNotifier* delegate,
                                                           IPostDelegate* postDelegate)
    : mPreDelegate(preDelegate), mDelegate(delegate), mPostDelegate(postDelegate)
{
}

qelSocketDataMonitorDelegate::~qelSocketDataMonitorDelegate() = default;

void qelSocketDataMonitorDelegate::setPreDelegate(IPreDelegate* preDelegate)
{
    mPreDelegate.store(preDelegate);
}

qelSocketDataMonitorDelegate::IPreDelegate* qelSocketDataMonitorDelegate::getPreDelegate()
{
    return mPreDelegate.load();
}

void qelSocketDataMonitorDelegate::setDelegate(qelSocketDataMonitor::IDataNotifier* delegate)
{
    mDelegate.store(delegate);
}

qelSocketDataMonitor::IDataNotifier* qelSocketDataMonitorDelegate::getDelegate()
{
    return mDelegate.load();
}

void qelSocketDataMonitorDelegate::setPostDelegate(IPostDelegate* postDelegate)
{
    mPostDelegate.store(postDelegate);
}

qelSocketDataMonitorDelegate::IPostDelegate* qelSocketDataMonitorDelegate::getPostDelegate()
{
    return mPostDelegate.load();
}

void qelSocketDataMonitorDelegate::onDataReceived(qelSocket* socket, unsigned char* data, uint32 length,
                                                  const qelIpAddress& address, int port)
{
    // Each pointer is loaded once into a local, so a setter that runs between the test and the
    // call cannot make it null under the call. A listener replaced during a delivery can still get
    // that delivery if its load came first.
    if (IPreDelegate* pre = mPreDelegate.load())
    {
        pre->onPreDataReceived(socket, data, length, address, port);
    }
    if (qelSocketDataMonitor::IDataNotifier* delegate = mDelegate.load())
    {
        delegate->onDataReceived(socket, data, length, address, port);
    }
    if (IPostDelegate* post = mPostDelegate.load())
    {
        post->onPostDataReceived(socket, data, length, address, port);
    }
}
} // namespace net
} // namespace QELLIB
