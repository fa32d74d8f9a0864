#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "process_runner.h"

using namespace zelq;

class TestProcessRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The system's own text for the error number, then the program: never a library's words
    // such as "execvp: Permission denied".
    void missingProgramGivesTheSystemText()
    {
        QCOMPARE(ProcessRunner::RunAndWait(u"/nonexistent/zelqunpack"_qs, {}),
                 std::optional<QString>(u"No such file or directory /nonexistent/zelqunpack"_qs));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("program");  // the file's content; empty for a folder
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("failure");  // %1 stands for the program's path
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\n") << false << u"Permission denied %1"_qs;
        QTest::newRow("a folder") << QByteArray() << true << u"Permission denied %1"_qs;
        QTest::newRow("wrong format, never run as a script")
            << QByteArray("touch \"$0.ran\"\n") << true << u"Exec format error %1"_qs;
        QTest::newRow("signal") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << true << u"Segmentation fault %1"_qs;
        QTest::newRow("exit status") << QByteArray("#!/bin/sh\nexit 3\n") << true << u"Exit status 3 %1"_qs;
        QTest::newRow("success") << QByteArray("#!/bin/sh\nexit 0\n") << true << QString();
    }

    void failures()
    {
        QFETCH(QByteArray, program);
        QFETCH(bool, executable);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"zelqunpack"_qs);
        if (program.isEmpty()) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(program);
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner
                                        | (executable ? QFile::ExeOwner : QFile::Permissions())));
        }
        const ProcessEnd end = ProcessRunner::Run(path, {}, dir.filePath(u"out"_qs));
        QCOMPARE(end.FailureText(path), failure.isEmpty() ? QString() : failure.arg(path));
        QVERIFY(!QFile::exists(path + u".ran"_qs));
    }

    void outputGoesIntoTheFile()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(u"out"_qs);
        {
            QFile old(output);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content, longer than the new one");
        }
        const ProcessEnd end = ProcessRunner::Run(u"/bin/sh"_qs, {u"-c"_qs, u"printf new"_qs}, output);
        QCOMPARE(end.FailureText(u"/bin/sh"_qs), QString());
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
    }

    void outputFileThatCannotBeWrittenIsNamed()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(u"out"_qs);
        QVERIFY(QDir().mkdir(output));
        const ProcessEnd end = ProcessRunner::Run(u"/bin/sh"_qs, {u"-c"_qs, u"exit 0"_qs}, output);
        QCOMPARE(end.FailureText(u"/bin/sh"_qs), u"Is a directory "_qs + output);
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
