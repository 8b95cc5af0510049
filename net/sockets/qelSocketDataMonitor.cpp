#include "qelSocketDataMonitor.h"

#include "qelPlatformFs.h"
#include "qelSocket.h"
#include "qelStringConverter.h"
#include "qelSystem.h"

namespace QELLIB
{
namespace net
{
using platform::fs::StdFile;

struct qelSocketDataMonitor::Impl
{
    // Reused for every read: no allocation per pass.
    std::unique_ptr<unsigned char[]> buffer{new unsigned char[READ_BUFFER_SIZE]};
    std::unique_ptr<StdFile> log;
};

// Out of line so the interface's type information lives once, in this library.
qelSocketDataMonitor::IDataNotifier::~IDataNotifier() = default;

qelSocketDataMonitor::qelSocketDataMonitor() : mDataNotifier(nullptr), mImpl(new Impl)
{
}

qelSocketDataMonitor::~qelSocketDataMonitor()
{
    // The body uses the buffer and the log: it must end before they go.
    if (getThread() != nullptr)
    {
        getThread()->stopThread();
    }
}

void qelSocketDataMonitor::setDataNotifier(IDataNotifier* notifier)
{
    mDataNotifier.store(notifier);
}

qelSocketDataMonitor::IDataNotifier* qelSocketDataMonitor::getDataNotifier()
{
    return mDataNotifier.load();
}

void qelSocketDataMonitor::onMainProcessor()
{
    openLogWhenDue();
    qelSocket* socket = getSocket();
    if (socket == nullptr || socket->getPendingReadBufferSize() == 0)
    {
        setPause(IDLE_PAUSE);
        return;
    }
    qelIpAddress address;
    int port = 0;
    unsigned char* buffer = mImpl->buffer.get();
    const int count = socket->readData(buffer, static_cast<int>(READ_BUFFER_SIZE), address, port);
    IDataNotifier* notifier = mDataNotifier.load();
    if (count > 0 && notifier != nullptr)
    {
        writeLogLine(buffer, static_cast<uint32>(count));
        notifier->onDataReceived(socket, buffer, static_cast<uint32>(count), address, port);
        setPause(0);
    }
}

void qelSocketDataMonitor::openLogWhenDue()
{
    if (mImpl->log)
    {
        return;
    }
    const qelString name = copyLogFilename();
    if (!name.empty())
    {
        mImpl->log = StdFile::open(name.c_str(), "wb", true);
    }
}

void qelSocketDataMonitor::writeLogLine(const unsigned char* data, uint32 length)
{
    StdFile* log = mImpl->log.get();
    if (log == nullptr)
    {
        return;
    }
    qelString line("<");
    line += qelStringConverter::toHex(data, length);
    line += ">, ";
    line += qelStringConverter::toPrintableString(data, length, '.');
    line += qelSystem::getLineSeparator();
    log->write(line.c_str(), line.size());
    log->flush();
}
} // namespace net
} // namespace QELLIB
