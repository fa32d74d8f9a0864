#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QTest>

#include "brx_detail.h"
#include "brx_main.h"
#include "brx_settings.h"
#include "content_tree_fixture.h"
#include "content_tree_model.h"
#include "find_control.h"
#include "main_window_fixture.h"
#include "program_state.h"

using namespace zelq;
using namespace zelq::test;

// Failures that must speak: one message box with the system's text and the path concerned.
class TestFailureMessages : public QObject, public MainWindowFixture {
    Q_OBJECT

    // The tree as paths in pre-order, to see whether a load replaced it.
    QStringList TreePaths() const { return PreOrderPaths(FindControl<ContentTreeView>(*window, u"VT"_qs)->Tree()); }

    void WriteUnpacker(const QByteArray &script, bool executable)
    {
        const QString unpacker = window->Paths().UnpackerExe;
        ProgramFolder::WriteFile(unpacker, script);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(unpacker, permissions));
    }

private Q_SLOTS:
    void cleanup() { TearDown(); }

    void listingRun_data()
    {
        QTest::addColumn<QByteArray>("unpacker");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("message");  // %1 stands for the unpacker's path; empty for none
        QTest::addColumn<QStringList>("tree"); // empty: the old tree is kept
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\nprintf 'new/x\\n'\n") << false
                                        << u"Permission denied %1"_qs << QStringList();
        // Without the shell in between, a file of a foreign format never runs as a script.
        QTest::newRow("wrong format") << QByteArray("printf 'new/x\\n'\n") << true << u"Exec format error %1"_qs
                                      << QStringList();
        QTest::newRow("crashes") << QByteArray("#!/bin/sh\nprintf 'new/x\\n'\nkill -SEGV $$\n") << true
                                 << u"Segmentation fault %1"_qs << QStringList();
        QTest::newRow("exits non-zero") << QByteArray("#!/bin/sh\nprintf 'new/x\\n'\nexit 3\n") << true
                                        << u"Exit status 3 %1"_qs << QStringList();
        QTest::newRow("its own error line wins") << QByteArray("#!/bin/sh\nprintf '[ERROR] no packages\\n'\nexit 1\n")
                                                 << true << u"[ERROR] no packages"_qs << QStringList();
        QTest::newRow("success") << QByteArray("#!/bin/sh\nprintf 'new/x\\n'\n") << true << QString()
                                 << QStringList{u"res"_qs, u"res/new"_qs, u"res/new/x"_qs};
        QTest::newRow("a really empty listing is an empty tree")
            << QByteArray("#!/bin/sh\n") << true << QString() << QStringList{u"<empty>"_qs};
    }

    // "Load contents" through the real process runner.
    void listingRun()
    {
        QFETCH(QByteArray, unpacker);
        QFETCH(bool, executable);
        QFETCH(QString, message);
        QFETCH(QStringList, tree);
        SetUp(/*standInPrograms=*/false);
        TF_Main &main = Start();
        FindControl<ContentTreeView>(main, u"VT"_qs)->Model()->SetTree(TreeOf({u"old/y"_qs}));
        const QStringList oldTree = TreePaths();
        WriteUnpacker(unpacker, executable);

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);

        const QStringList expectedMessages =
            message.isEmpty() ? QStringList() : QStringList{message.arg(main.Paths().UnpackerExe)};
        QCOMPARE(prompts->messages, expectedMessages);
        if (tree.isEmpty())
            QCOMPARE(TreePaths(), oldTree);
        else
            QCOMPARE(TreePaths(), tree == QStringList{u"<empty>"_qs} ? QStringList() : tree);
        QVERIFY(!Busy);
        QVERIFY(FindControl<QPushButton>(main, u"Btn_GetContents"_qs)->isEnabled());
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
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
