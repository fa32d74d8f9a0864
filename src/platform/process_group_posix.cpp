/*
 * Makes the child the leader of a process group numbered by its own id, so that one signal to the
 * negated id reaches the group.
 */
#include "platform/process_group.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace zelq {

void ProcessGroup::Prepare(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

ProcessGroup::ProcessGroup(const QProcess &process) : processId_(process.processId()) {}

ProcessGroup::~ProcessGroup() = default;

void ProcessGroup::EndAll()
{
    if (processId_ > 0)
        ::kill(-pid_t(processId_), SIGKILL);
}

} // namespace zelq
