#include "platform/process_runner.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>

#include <memory>

#include "core/base/system_error.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace zelq {

namespace {

// Emits `interrupted` when the waits should end.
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
        Interrupted,   // the wait was ended by InterruptWaits; the program runs on
    };
    Kind kind = Kind::Finished;
    int exitCode = 0;
    int crashCode = 0;  // the signal's number, or the exception's code on Windows
    QString startError; // the system's text, a blank, the path concerned
};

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

// Starts `program` with `arguments`, each handed over whole, and waits for its end; with an
// `outputFile`, its standard output goes into that file.
ProcessEnd Run(const QString &program, const QStringList &arguments, const QString &outputFile)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    SetArguments(*process, arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    if (!outputFile.isEmpty()) {
        // Opened here first: the child's own failure to open it would pass for a failed start.
        QFile output(outputFile);
        if (const Result<> opened = OpenFile(output, QIODevice::WriteOnly | QIODevice::Truncate); !opened.Ok())
            return NotStarted(opened.Error());
        process->setStandardOutputFile(outputFile, QIODevice::Truncate);
        // Forwarding both channels would send the output past the file.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    QEventLoop loop;
    bool interrupted = false;
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&WaitInterrupter::Instance(), &WaitInterrupter::interrupted, &loop, [&] {
        interrupted = true;
        loop.quit();
    });

    process->start();
    if (!process->waitForStarted(-1))
        return NotStarted(StartErrorText(program, *process));
    if (process->state() != QProcess::NotRunning)
        loop.exec();

    ProcessEnd end;
    if (interrupted || process->state() != QProcess::NotRunning) {
        // The application is quitting: the child goes on by itself. Destroying the QProcess
        // would kill it, so it is let go on purpose.
        process->disconnect();
        (void)process.release();
        end.kind = ProcessEnd::Kind::Interrupted;
    } else if (process->exitStatus() == QProcess::CrashExit) {
        end.kind = ProcessEnd::Kind::Crashed;
        end.crashCode = process->exitCode(); // QProcess gives it as the exit code
    } else {
        end.exitCode = process->exitCode();
    }
    return end;
}

WaitEnd WaitEndOf(const ProcessEnd &end)
{
    return end.kind == ProcessEnd::Kind::Interrupted ? WaitEnd::Interrupted : WaitEnd::ChildEnded;
}

} // namespace

Result<WaitEnd> ProcessRunner::RunAndWait(const QString &program, const QStringList &arguments)
{
    const ProcessEnd end = Run(program, arguments, {});
    if (end.kind == ProcessEnd::Kind::FailedToStart)
        return Fail(end.startError);
    return WaitEndOf(end);
}

Result<WaitEnd> ProcessRunner::RunToFile(const QString &program, const QStringList &arguments,
                                         const QString &outputFile, const QString &endOf)
{
    const ProcessEnd end = Run(program, arguments, outputFile);
    switch (end.kind) {
    case ProcessEnd::Kind::FailedToStart:
        return Fail(end.startError);
    case ProcessEnd::Kind::Crashed:
        return Fail(CrashText(end.crashCode) + u' ' + endOf);
    case ProcessEnd::Kind::Finished:
        if (end.exitCode != 0)
            return Fail(QStringLiteral("Exit status %1 %2").arg(end.exitCode).arg(endOf));
        break;
    case ProcessEnd::Kind::Interrupted:
        break;
    }
    return WaitEndOf(end);
}

void ProcessRunner::InterruptWaits() { Q_EMIT WaitInterrupter::Instance().interrupted(); }

} // namespace zelq

#include "process_runner.moc"
