#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QTest>

#include <cerrno>

#include "content_tree_fixture.h"
#include "core/base/system_error_text.h"
#include "core/tree/content_tree_model.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/program_state.h"
#include "main_window_fixture.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// How the unpacker of a listing run ends, after writing its output.
enum class Ending {
    Missing,       // there is no unpacker
    NotExecutable, // Unix: a script without the right to run
    ForeignFormat, // Unix: an executable file of no format the system knows
    Crash,
    Exit, // with the row's exit status
};

} // namespace

Q_DECLARE_METATYPE(Ending)

// Failures that must speak: one message box with the system's text and the path concerned.
class TestFailureMessages : public QObject, public MainWindowFixture {
    Q_OBJECT

    // The tree as paths in pre-order, to see whether a load replaced it.
    QStringList TreePaths() const { return PreOrderPaths(FindControl<ContentTreeView>(*window, u"VT"_qs)->Tree()); }

    // Puts an unpacker into the program folder that writes `output` and ends as `ending` says.
    // On Unix it is a shell script; on Windows, where the listing script runs it through cmd,
    // a copy of a stand-in program.
    void PlantUnpacker(const QByteArray &output, Ending ending, int exitStatus)
    {
        const QString unpacker = window->Paths().UnpackerExe;
        QFile::remove(unpacker);
        if (ending == Ending::Missing)
            return;
#ifdef Q_OS_WIN
        const QString standIn = qEnvironmentVariable("ZELQ_BIN_DIR") + u"/zelq_stand_in_unpacker.exe"_qs;
        QVERIFY2(QFile::copy(standIn, unpacker), qPrintable(standIn));
        qputenv("ZELQ_STAND_IN_OUTPUT", output);
        qputenv("ZELQ_STAND_IN_EXIT", ending == Ending::Crash ? "0xC0000005" : QByteArray::number(exitStatus));
#else
        QByteArray script = ending == Ending::ForeignFormat ? QByteArray() : QByteArray("#!/bin/sh\n");
        script += "printf '%s' '" + output + "'\n";
        script +=
            ending == Ending::Crash ? QByteArray("kill -SEGV $$\n") : "exit " + QByteArray::number(exitStatus) + '\n';
        ProgramFolder::WriteFile(unpacker, script);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (ending != Ending::NotExecutable)
            permissions |= QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(unpacker, permissions));
#endif
    }

private Q_SLOTS:
    void cleanup() { TearDown(); }

    void listingRun_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("message");  // %1 stands for the unpacker's path; empty for none
        QTest::addColumn<QStringList>("tree"); // empty: the old tree is kept
        QTest::newRow("missing") << QByteArray() << Ending::Missing << 0 << SystemErrorText(ENOENT) + u" %1"_qs
                                 << QStringList();
#ifndef Q_OS_WIN
        QTest::newRow("not executable") << QByteArray("new/x\n") << Ending::NotExecutable << 0
                                        << u"Permission denied %1"_qs << QStringList();
        // Without the shell in between, a file of a foreign format never runs as a script.
        QTest::newRow("wrong format") << QByteArray("new/x\n") << Ending::ForeignFormat << 0
                                      << u"Exec format error %1"_qs << QStringList();
        const QString crash = u"Segmentation fault %1"_qs;
#else
        const QString crash = u"Exception 0xC0000005 %1"_qs;
#endif
        QTest::newRow("crashes") << QByteArray("new/x\n") << Ending::Crash << 0 << crash << QStringList();
        QTest::newRow("exits non-zero") << QByteArray("new/x\n") << Ending::Exit << 3 << u"Exit status 3 %1"_qs
                                        << QStringList();
        QTest::newRow("its own error line wins")
            << QByteArray("[ERROR] no packages\n") << Ending::Exit << 1 << u"[ERROR] no packages"_qs << QStringList();
        QTest::newRow("success") << QByteArray("new/x\n") << Ending::Exit << 0 << QString()
                                 << QStringList{u"res"_qs, u"res/new"_qs, u"res/new/x"_qs};
        QTest::newRow("a really empty listing is an empty tree")
            << QByteArray() << Ending::Exit << 0 << QString() << QStringList{u"<empty>"_qs};
    }

    // "Load contents" through the real process runner.
    void listingRun()
    {
        QFETCH(QByteArray, output);
        QFETCH(Ending, ending);
        QFETCH(int, exitStatus);
        QFETCH(QString, message);
        QFETCH(QStringList, tree);
        SetUp(/*standInPrograms=*/false);
        TF_Main &main = Start();
        FindControl<ContentTreeView>(main, u"VT"_qs)->Model()->SetTree(TreeOf({u"old/y"_qs}));
        const QStringList oldTree = TreePaths();
        PlantUnpacker(output, ending, exitStatus);

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);

        const QStringList expectedMessages =
            message.isEmpty() ? QStringList() : QStringList{message.replace(u"%1"_qs, main.Paths().UnpackerExe)};
        QCOMPARE(prompts->messages, expectedMessages);
        if (tree.isEmpty())
            QCOMPARE(TreePaths(), oldTree);
        else
            QCOMPARE(TreePaths(), tree == QStringList{u"<empty>"_qs} ? QStringList() : tree);
        QVERIFY(!Busy);
        QVERIFY(FindControl<QPushButton>(main, u"Btn_GetContents"_qs)->isEnabled());
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
        QVERIFY(!QFile::exists(main.Paths().ListingScript));
    }

    void fileManagerFailure_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("double-click on the unpack list") << u"list"_qs;
        QTest::newRow("end of a job") << u"job"_qs;
        QTest::newRow("new files window") << u"details"_qs;
    }

    void fileManagerFailure()
    {
        QFETCH(QString, place);
        SetUp();
        TF_Main &main = Start();
        const QString failure = u"Operation not supported "_qs + UnpackDir;
        services->fileManagerFailure = failure;
        SetEntries({u"res\\a.xml"_qs});
        if (place == u"list"_qs) {
            QTest::mouseDClick(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->viewport(), Qt::LeftButton, {},
                               QPoint(5, 5));
            QCOMPARE(services->openedFolders.size(), 1);
        } else if (place == u"job"_qs) {
            FindControl<QCheckBox>(main.F_Settings, u"Chb_OpenFolder"_qs)->setChecked(true);
            QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
            QCOMPARE(services->openedFolders.size(), 1);
        } else {
            main.F_Details->ShowEntries({u"/res/a.xml"_qs});
            QListWidget *list = FindControl<QListWidget>(*main.F_Details, u"LB_Details"_qs);
            const QPoint at = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(services->revealedFiles.size(), 1);
        }
        QCOMPARE(prompts->messages, QStringList{failure});
    }
};

QTEST_MAIN(TestFailureMessages)
#include "tst_failure_messages.moc"
