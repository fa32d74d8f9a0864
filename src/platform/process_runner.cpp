#include "process_runner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QProcess>

#include <memory>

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

} // namespace

std::optional<QString> ProcessRunner::RunAndWait(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    SetArguments(*process, arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);

    QEventLoop loop;
    bool interrupted = false;
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&WaitInterrupter::Instance(), &WaitInterrupter::interrupted, &loop, [&] {
        interrupted = true;
        loop.quit();
    });

    process->start();
    if (!process->waitForStarted(-1))
        return process->errorString();
    if (process->state() != QProcess::NotRunning)
        loop.exec();

    if (interrupted || process->state() != QProcess::NotRunning) {
        // The application is quitting: the child goes on by itself. Destroying the QProcess
        // would kill it, so it is let go on purpose.
        process->disconnect();
        (void)process.release();
    }
    return std::nullopt;
}

void ProcessRunner::InterruptWaits() { Q_EMIT WaitInterrupter::Instance().interrupted(); }

} // namespace zelq

#include "process_runner.moc"
