#pragma once
// A snapshot of one process, named by its id: image name, executable path, memory counters,
// priority and module paths, read when the object is made or refreshed, and the operations that
// act on that process (kill, polite termination, exit code, threads, priority, resources). No
// handle is held between calls: every operation finds the process by id again. While an object
// with an id exists, the exit code of a child the library started under that id stays known; once
// the last such object is gone, the id names whatever process holds it next.
// Objects compare by id only, so every object with id 0 equals InvalidProcess. No lock: one thread
// per object. Nothing throws or logs: a process that cannot be read shows empty fields.

#include "qelBaseEnum.h"
#include "qelListString.h"
#include "qelListUInt32.h"
#include "qelListVoidPtr.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTypes.h"

// The rows of qelProcess::Priority: name and value.
#define QEL_PROCESS_PRIORITY_ROWS(ROW) \
    ROW(Idle, 1) \
    ROW(BelowNormal, 2) \
    ROW(Normal, 3) \
    ROW(AboveNormal, 4) \
    ROW(High, 5) \
    ROW(Realtime, 6)

// The rows of qelProcess::ResourceType: name and value.
#define QEL_PROCESS_RESOURCE_TYPE_ROWS(ROW) \
    ROW(CUSTOM, 0) \
    ROW(BITMAP, 1) \
    ROW(ICON, 2)

// The rows of qelProcess::ExitCodeResult: name and value.
#define QEL_PROCESS_EXIT_CODE_RESULT_ROWS(ROW) \
    ROW(Success, 0) \
    ROW(StillRunning, 1) \
    ROW(Failed, 2)

namespace QELLIB
{
namespace process
{
class QEL_API qelProcess
{
public:
    // The priority class of a process.
    QEL_ENUM_CLASS(QEL_API, Priority, QEL_PROCESS_PRIORITY_ROWS);
    // The type of a resource; its name is the type text the resource table is searched with.
    QEL_ENUM_CLASS(QEL_API, ResourceType, QEL_PROCESS_RESOURCE_TYPE_ROWS);
    // What getExitCode found: an exit code, a running process, or nothing known.
    QEL_ENUM_CLASS(QEL_API, ExitCodeResult, QEL_PROCESS_EXIT_CODE_RESULT_ROWS);

    // Memory counters in bytes; on Linux read from /proc/<id>/status.
    struct MEMORY_INFO
    {
        uint64 workingSetSize = 0;     // memory resident now (VmRSS)
        uint64 peakWorkingSetSize = 0; // the most ever resident (VmHWM)
        uint64 pagefileUsage = 0;      // private data and stack (VmData + VmStk)
        uint64 peakPagefileUsage = 0;  // the largest virtual size reached (VmPeak)
    };

    // What a refresh reads; the reset record is empty texts, zero counters, Normal, no modules.
    struct PROCESS_INFO
    {
        qelString imageName;                  // file name of the executable
        qelString executablePath;             // its full path, the first module
        MEMORY_INFO memory;                   // memory counters
        Priority priority = Priority::Normal; // priority class
        qelListString modulePaths;            // the executable, then the libraries, in the system's order
    };

    // The absence of a process: id 0, reset record; made when the library loads, reading nothing.
    static qelProcess InvalidProcess;

    // Stores the id and reads the process (update).
    qelProcess(uint32 pid);
    // Stores the id and a copy of the record; reads nothing.
    qelProcess(uint32 pid, PROCESS_INFO info);
    // Copies id and record; reads nothing.
    qelProcess(const qelProcess& other);
    // Copies id and record, reads nothing, and returns a copy of this object.
    qelProcess operator=(const qelProcess& other);

    // Compare the ids only: the records play no part.
    bool operator==(const qelProcess& other) const;
    bool operator!=(const qelProcess& other) const;
    bool operator<(const qelProcess& other) const;
    bool operator<=(const qelProcess& other) const;
    bool operator>(const qelProcess& other) const;
    bool operator>=(const qelProcess& other) const;

    // The last object of a child's id lets the child's kept exit code go.
    virtual ~qelProcess();
    // The id of the process the object names.
    virtual uint32 getPid() const;
    // The record's image name; empty when it could not be read. The text lives until the record
    // changes (update, reset, setPriority, assignment) or the object goes.
    virtual const char* getImageName() const;
    // The record's executable path; empty when it could not be read. The text lives as
    // getImageName's does.
    virtual const char* getExecutablePath() const;
    // The record's memory counters; zero when they could not be read.
    virtual MEMORY_INFO getMemory() const;
    // The record's priority class; Normal when it could not be read.
    virtual Priority getPriority() const;
    // Empties modules, then copies the module paths into it.
    virtual void getModules(qelListString& modules) const;
    // Copies a resource of the calling process's table into buffer: false for another process, a
    // missing resource or a failed copy.
    virtual bool getResource(const char* name, const ResourceType& type, qelMemoryBuffer& buffer);
    // Ends the process at once (exit code 255); false when that is refused.
    virtual bool kill();
    // Asks each thread in turn to end and waits timeoutMs divided among the threads (INFINITE:
    // 200 ms per thread, passes repeated until the process ends); true when it ended. False at
    // once when no thread accepts the request.
    virtual bool terminate(uint32 timeoutMs);
    // terminate(INFINITE).
    virtual bool terminate();
    // Empties ids, then adds the process's thread ids; true with none for an id without threads.
    virtual bool getThreadIds(qelListUInt32& ids);
    // Empties windows; true (processes have no windows here).
    virtual bool findProcessWindows(qelListVoidPtr& windows);
    // Asks the process's windows to close: true unless they cannot be listed.
    virtual bool closeWindows();
    // Changes the priority class (a value outside the table means BelowNormal), then refreshes;
    // nothing happens for an id that is not a process.
    virtual void setPriority(Priority priority);
    // Rereads the record; one that cannot be read stays reset.
    virtual void update();
    // Success writes the exit code to code; StillRunning and Failed leave it alone.
    virtual ExitCodeResult getExitCode(uint32& code);
    // True while the process runs (or, without a known state, while the id names a process).
    virtual bool isAlive();
    // Empties the record; the id stays.
    virtual void reset();

private:
    uint32 mPid;
    PROCESS_INFO mInfo;
};
} // namespace process
} // namespace QELLIB
