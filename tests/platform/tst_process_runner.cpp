#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "process_runner.h"

using namespace zelq;

class TestProcessRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingProgramGivesTheSystemText()
    {
        const auto failure = ProcessRunner::RunAndWait(u"/nonexistent/zelqunpack"_qs, {});
        QVERIFY(failure);
        QVERIFY2(failure->contains(u"No such file or directory"_qs), qPrintable(*failure));
    }

    void waitsForTheEndWhileEventsAreHandled()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"done"_qs);
        bool timerFired = false;
        QTimer::singleShot(20, this, [&] { timerFired = true; });
        const auto failure =
            ProcessRunner::RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"sleep 0.3; touch \"$0\""_qs, marker});
        QVERIFY(!failure);
        QVERIFY2(QFile::exists(marker), "returned before the child ended");
        QVERIFY2(timerFired, "events were not handled during the wait");
    }

    void argumentsArriveWhole()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(u"args"_qs);
        const QString tricky = u"a b; $(touch x) 'c' \"d\""_qs;
        QVERIFY(!ProcessRunner::RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"printf '%s' \"$1\" > \"$0\""_qs, output, tricky}));
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), tricky);
        QVERIFY(!QFile::exists(dir.filePath(u"x"_qs)));
    }

    void interruptedWaitLeavesTheChildRunning()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"late"_qs);
        QTimer::singleShot(50, this, [] { ProcessRunner::InterruptWaits(); });
        QVERIFY(!ProcessRunner::RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"sleep 1; touch \"$0\""_qs, marker}));
        QVERIFY2(!QFile::exists(marker), "the wait went on to the child's end");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_process_runner.moc"
