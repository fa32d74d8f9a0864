#include "platform/process_runner.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>

#include <memory>
#include <optional>

#include "core/base/system_error.h"
#include "platform/process_group.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace zelq {

namespace {

// Emits `interrupted` when the waits should end, `cancelled` when Cancel was pressed.
class WaitInterrupter : public QObject {
    Q_OBJECT
public:
    static WaitInterrupter &Instance()
    {
        static WaitInterrupter instance;
        return instance;
    }
Q_SIGNALS:
    void interrupted();
    void cancelled();
};

#ifdef Q_OS_WIN
// cmd reads its command line by rules of its own, not those of the C runtime that QProcess
// quotes for: its arguments are handed over as written, joined by blanks.
void SetArguments(QProcess &process, const QStringList &arguments)
{
    if (QFileInfo(process.program()).fileName().compare(u"cmd.exe", Qt::CaseInsensitive) == 0)
        process.setNativeArguments(arguments.join(u' '));
    else
        process.setArguments(arguments);
}
#else
void SetArguments(QProcess &process, const QStringList &arguments) { process.setArguments(arguments); }
#endif

// The system's text for why `program` could not be started. QProcess reports it in words of
// its own; the error number is found again by the checks execve makes.
QString StartErrorText(const QString &program, [[maybe_unused]] const QProcess &process)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(program);
    int error = ENOEXEC; // found, a regular file, executable: the system did not know its format
    struct stat status {};
    struct statvfs volume {};
    if (::stat(path.constData(), &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = EACCES;
    else if (::access(path.constData(), X_OK) != 0)
        error = errno;
    else if (::statvfs(path.constData(), &volume) == 0 && (volume.f_flag & ST_NOEXEC))
        error = EACCES;
    return SystemErrorText(error) + u' ' + program;
#else
    return process.errorString() + u' ' + program;
#endif
}

// How a started program ended.
struct ProcessEnd {
    enum class Kind {
        Finished,      // it ran and ended by itself: see exitCode
        FailedToStart, // it could not be started: see startError
        Crashed,       // a signal or an exception ended it: see crashCode
        Interrupted,   // the wait was ended by InterruptWaits
        Cancelled,     // CancelRuns ended the program
    };
    Kind kind = Kind::Finished;
    int exitCode = 0;
    int crashCode = 0;  // the signal's number, or the exception's code on Windows
    QString startError; // the system's text, a blank, the path concerned
};

// What to start and where its output goes.
struct RunRequest {
    QString program;
    QStringList arguments;
    QString outputFile;   // standard output goes into this file when set
    OutputReader read;    // else, with standard error, to this when set
    bool endable = false; // Cancel and a quit end the program and what it started
};

// How long a program that was killed may take to be gone before it is let go.
constexpr int kEndWaitMs = 5000;

ProcessEnd NotStarted(const QString &reason)
{
    ProcessEnd end;
    end.kind = ProcessEnd::Kind::FailedToStart;
    end.startError = reason;
    return end;
}

// Why a crashed program ended: the signal on Unix, the exception's code on Windows.
QString CrashText(int code)
{
#ifdef Q_OS_UNIX
    return QString::fromLocal8Bit(::strsignal(code));
#else
    return QStringLiteral("Exception 0x") + QString::number(uint(code), 16).toUpper().rightJustified(8, u'0');
#endif
}

// Sends the program's output where `request` wants it. Fails when the output file can't be
// made: the system's text and the file.
Result<> RouteOutput(QProcess &process, const RunRequest &request)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!request.outputFile.isEmpty()) {
        // Opened here first: the child's own failure to open it would pass for a failed start.
        QFile output(request.outputFile);
        if (const Result<> opened = OpenFile(output, QIODevice::WriteOnly | QIODevice::Truncate); !opened.Ok())
            return opened;
        process.setStandardOutputFile(request.outputFile, QIODevice::Truncate);
        // Forwarding both channels would send the output past the file.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else if (request.read) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [&request, &process] { request.read(process.readAllStandardOutput()); });
    }
    return {};
}

// How a program that is no longer waited for ended. One that runs on (a quit, or a kill that
// did not take) is let go: destroying its QProcess would kill it.
ProcessEnd EndOf(std::unique_ptr<QProcess> process, bool interrupted, bool cancelled, const RunRequest &request)
{
    ProcessEnd end;
    if (interrupted || cancelled || process->state() != QProcess::NotRunning) {
        if (process->state() != QProcess::NotRunning) {
            process->disconnect();
            (void)process.release();
        }
        end.kind = interrupted ? ProcessEnd::Kind::Interrupted : ProcessEnd::Kind::Cancelled;
        return end;
    }
    if (process->exitStatus() == QProcess::CrashExit) {
        end.kind = ProcessEnd::Kind::Crashed;
        end.crashCode = process->exitCode(); // QProcess gives it as the exit code
    } else {
        end.exitCode = process->exitCode();
    }
    if (request.read)
        request.read(process->readAllStandardOutput());
    return end;
}

// Starts the program of `request`, its arguments each handed over whole, and waits for its end.
ProcessEnd Run(const RunRequest &request)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(request.program);
    SetArguments(*process, request.arguments);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    if (const Result<> routed = RouteOutput(*process, request); !routed.Ok())
        return NotStarted(routed.Error());
    if (request.endable)
        ProcessGroup::Prepare(*process);

    QEventLoop loop;
    bool interrupted = false;
    bool cancelled = false;
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&WaitInterrupter::Instance(), &WaitInterrupter::interrupted, &loop, [&] {
        interrupted = true;
        loop.quit();
    });
    if (request.endable) {
        QObject::connect(&WaitInterrupter::Instance(), &WaitInterrupter::cancelled, &loop, [&] {
            cancelled = true;
            loop.quit();
        });
    }

    process->start();
    if (!process->waitForStarted(-1))
        return NotStarted(StartErrorText(request.program, *process));
    std::optional<ProcessGroup> group;
    if (request.endable)
        group.emplace(*process);
    if (process->state() != QProcess::NotRunning)
        loop.exec();

    if (group && (interrupted || cancelled)) {
        group->EndAll();
        process->waitForFinished(kEndWaitMs);
        QFile::remove(request.outputFile);
    }
    return EndOf(std::move(process), interrupted, cancelled, request);
}

// Why a program that was waited for to its end failed by the way it ended; empty when it
// ended by itself with exit status 0.
QString EndFailure(const ProcessEnd &end)
{
    if (end.kind == ProcessEnd::Kind::Crashed)
        return CrashText(end.crashCode);
    if (end.kind == ProcessEnd::Kind::Finished && end.exitCode != 0)
        return QStringLiteral("Exit status %1").arg(end.exitCode);
    return {};
}

WaitEnd WaitEndOf(const ProcessEnd &end)
{
    switch (end.kind) {
    case ProcessEnd::Kind::Interrupted:
        return WaitEnd::Interrupted;
    case ProcessEnd::Kind::Cancelled:
        return WaitEnd::Cancelled;
    default:
        return WaitEnd::ChildEnded;
    }
}

} // namespace

Result<ChildEnd> ProcessRunner::RunAndWait(const QString &program, const QStringList &arguments,
                                           const OutputReader &read)
{
    const ProcessEnd end = Run({program, arguments, {}, read, false});
    if (end.kind == ProcessEnd::Kind::FailedToStart)
        return Fail(end.startError);
    return ChildEnd{WaitEndOf(end), EndFailure(end)};
}

Result<WaitEnd> ProcessRunner::RunToFile(const QString &program, const QStringList &arguments,
                                         const QString &outputFile, const QString &endOf)
{
    const ProcessEnd end = Run({program, arguments, outputFile, {}, true});
    if (end.kind == ProcessEnd::Kind::FailedToStart)
        return Fail(end.startError);
    if (const QString failure = EndFailure(end); !failure.isEmpty())
        return Fail(failure + u' ' + endOf);
    return WaitEndOf(end);
}

void ProcessRunner::InterruptWaits() { Q_EMIT WaitInterrupter::Instance().interrupted(); }

void ProcessRunner::CancelRuns() { Q_EMIT WaitInterrupter::Instance().cancelled(); }

} // namespace zelq

#include "process_runner.moc"
