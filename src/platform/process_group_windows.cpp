#include "platform/process_group.h"

#include <QProcess>

#include <windows.h>

namespace zelq {

void ProcessGroup::Prepare(QProcess &) {}

// The program joins a job object right after its start; a program it starts later is in the
// job too. One that it started in the few moments before is not: a script's shell takes
// longer than that to read its script.
ProcessGroup::ProcessGroup(const QProcess &process) : processId_(process.processId())
{
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    HANDLE handle = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(processId_));
    if (job && handle && ::AssignProcessToJobObject(job, handle))
        job_ = job;
    else if (job)
        ::CloseHandle(job);
    if (handle)
        ::CloseHandle(handle);
}

ProcessGroup::~ProcessGroup()
{
    if (job_)
        ::CloseHandle(static_cast<HANDLE>(job_));
}

void ProcessGroup::EndAll()
{
    if (job_ && ::TerminateJobObject(static_cast<HANDLE>(job_), 1))
        return;
    // Not in a job: the program alone.
    HANDLE handle = ::OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(processId_));
    if (handle) {
        ::TerminateProcess(handle, 1);
        ::CloseHandle(handle);
    }
}

} // namespace zelq
