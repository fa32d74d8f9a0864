#pragma once

#include <QtGlobal>

class QProcess;

namespace zelq {

// A started program together with every program it starts in turn, so that all of them can
// be ended at once: a listing script's shell with its unpacker, a stand-in with its children.
class ProcessGroup {
public:
    // Before the start: the program is made the head of a group of its own.
    static void Prepare(QProcess &process);
    // After the start.
    explicit ProcessGroup(const QProcess &process);
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup &) = delete;
    ProcessGroup &operator=(const ProcessGroup &) = delete;

    // Kills the program and every program of its group that still runs.
    void EndAll();

private:
    qint64 processId_ = 0;
    void *job_ = nullptr; // the job object on Windows
};

} // namespace zelq
