#pragma once
// A data notifier that chains three others behind one: each delivery goes, with the same
// arguments, to the pre delegate, then the delegate, then the post delegate, skipping the ones that
// are null. None of them is owned; they may be changed while a monitor delivers.

#include "qelIpAddress.h"
#include "qelSocketDataMonitor.h"
#include "qelTypes.h"

#include <atomic>

namespace QELLIB
{
namespace net
{
class QEL_API qelSocketDataMonitorDelegate : public virtual qelSocketDataMonitor::IDataNotifier
{
public:
    // Called before the delegate.
    class QEL_API IPreDelegate
    {
    public:
        virtual void onPreDataReceived(qelSocket* socket, unsigned char* data, uint32 length,
                                       const qelIpAddress& address, int port) = 0;
        virtual ~IPreDelegate();
    };

    // Called after the delegate.
    class QEL_API IPostDelegate
    {
    public:
        virtual void onPostDataReceived(qelSocket* socket, unsigned char* data, uint32 length,
                                        const qelIpAddress& address, int port) = 0;
        virtual ~IPostDelegate();
    };

    qelSocketDataMonitorDelegate(); // all three null
    qelSocketDataMonitorDelegate(IPreDelegate* preDelegate, qelSocketDataMonitor::IDataNotifier* delegate,
                                 IPostDelegate* postDelegate);
    ~qelSocketDataMonitorDelegate() override;

    qelSocketDataMonitorDelegate(const qelSocketDataMonitorDelegate&) = delete;
    qelSocketDataMonitorDelegate& operator=(const qelSocketDataMonitorDelegate&) = delete;

    virtual void setPreDelegate(IPreDelegate* preDelegate);
    virtual IPreDelegate* getPreDelegate();
    virtual void setDelegate(qelSocketDataMonitor::IDataNotifier* delegate);
    virtual qelSocketDataMonitor::IDataNotifier* getDelegate();
    virtual void setPostDelegate(IPostDelegate* postDelegate);
    virtual IPostDelegate* getPostDelegate();

    // Pre delegate, delegate, post delegate, in this order; null ones are skipped.
    void onDataReceived(qelSocket* socket, unsigned char* data, uint32 length, const qelIpAddress& address,
                        int port) override;

private:
    std::atomic<IPreDelegate*> mPreDelegate;
    std::atomic<qelSocketDataMonitor::IDataNotifier*> mDelegate;
    std::atomic<IPostDelegate*> mPostDelegate;
};
} // namespace net
} // namespace QELLIB
