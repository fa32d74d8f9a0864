/*
 * Drives the main window by clicks, keys and direct calls, and checks the list, the tree, the jobs
 * and the files they leave. Test doubles take the place of the outside world: services records the
 * program runs and opened folders, prompts records messages and gives typed answers. A test's
 * onRun callback acts during a run, to write files, press Cancel or close the window. The jobs
 * share the globals PackDir, UnpackDir, Busy, CancelRequested and CompareMode; tests that need
 * other folders set them after Start(), while configuration and list files must be written before
 * it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

#include <cerrno>

#include "core/base/folder_ownership.h"
#include "core/base/system_error_text.h"
#include "core/base/worker_thread.h"
#include "core/jobs/listing_script.h"
#include "core/merge/background_removal.h"
#include "core/text/interface_texts.h"
#include "core/tree/content_tree_model.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/list_box_tools.h"
#include "gui/program_state.h"
#include "main_window_fixture.h"
#include "test_doubles.h"
#include "window_doubles.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// What a shortcut set off, as seen from outside.
enum class Effect { Nothing, Listing, Unpack, Close, Cancel };

} // namespace

// The slots run one after another in one process with one QApplication, so the clipboard and the
// tool tip carry over between them; tests that use these first put them in a known state.
class TestMainWindow : public QObject, public MainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Only a version block that names the pair 0409 04E4, in either letter case and at any place
    // in its list, gives a version. Otherwise the caption has nothing between "v." and "by".
    void caption_data()
    {
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<QString>("caption");
        QTest::newRow("version data") << ProgramFolder::VersionBlock("0409 04E4")
                                      << u"ZELQ UNPACKER GUI v.1.0.4.40 by Morvane"_qs;
        QTest::newRow("table name in other letter case")
            << ProgramFolder::VersionBlock("0409 04e4") << u"ZELQ UNPACKER GUI v.1.0.4.40 by Morvane"_qs;
        QTest::newRow("second translation matches")
            << ProgramFolder::VersionBlock("0419 04E3;0409 04E4") << u"ZELQ UNPACKER GUI v.1.0.4.40 by Morvane"_qs;
        QTest::newRow("no matching string table")
            << ProgramFolder::VersionBlock("0419 04E3") << u"ZELQ UNPACKER GUI v. by Morvane"_qs;
        QTest::newRow("no version data") << QByteArray("plain bytes") << u"ZELQ UNPACKER GUI v. by Morvane"_qs;
    }

    void caption()
    {
        QFETCH(QByteArray, executable);
        QFETCH(QString, caption);
#ifdef Q_OS_WIN
        // Windows reads a VERSIONINFO resource, not the embedded text: the program folder's
        // executable is the real program, and its caption carries the real version.
        if (QTest::currentDataTag() == QByteArrayView("version data"))
            executable = ProgramFolder::ReadFile(folder->Executable());
        else if (executable.contains("Translation="))
            QSKIP("the version text block is Linux's; on Windows the real resource is read (the row "
                  "\"version data\" here and the end-to-end test)");
#endif
        // Replaced before the start, because the caption is built from this executable while the
        // window starts.
        ProgramFolder::WriteFile(folder->Executable(), executable);
        QCOMPARE(Start().windowTitle(), caption);
    }

    void windowLook()
    {
        TF_Main &main = Start();
        // Checked first, because a child of a hidden window reports itself as not visible, and the
        // check of the progress panel below would then prove nothing.
        QVERIFY(main.isVisible());
        QCOMPARE(main.size(), QSize(674, 343));
        // Equal smallest and largest sizes are what keeps the user from resizing the window.
        QCOMPARE(main.minimumSize(), main.maximumSize());
        QVERIFY(!main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(main.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(main.palette().color(QPalette::Window), QColor(Qt::white));
        // QFontInfo tells the size of the font really used, which can differ from the one asked
        // for.
        QCOMPARE(QFontInfo(main.font()).pixelSize(), 11);
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->font().bold());
        QVERIFY(!FindControl<QFrame>(main, u"Panel_Progress"_qs)->isVisible());
        // Nothing is in the tree or the list yet, so there is nothing to add, search or unpack.
        QVERIFY(!FindControl<QPushButton>(main, u"Btn_AddToList"_qs)->isEnabled());
        QVERIFY(!FindControl<QLineEdit>(main, u"LEdit_Search"_qs)->isEnabled());
        QVERIFY(!FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
        QVERIFY(!Starting);
    }

    // A run that was stopped left temporary folders in the output folder: the next start
    // removes them, in the background, and nothing of the user's there.
    void startRemovesLeftoverTemporaryFolders()
    {
        const QString out = folder->File(u"res_unpack"_qs);
        // One leftover of each kind, told apart by the prefix of its name, next to a folder with
        // the user's file that has to stay.
        QVERIFY(QDir().mkpath(out + u"/.~zelqtmp-Ab3dEf/res"_qs));
        QVERIFY(QDir().mkpath(out + u"/.~zelqgone-0123abcd/res"_qs));
        QVERIFY(QDir().mkpath(out + u"/res"_qs));
        ProgramFolder::WriteFile(out + u"/.~zelqtmp-Ab3dEf/res/a.txt"_qs, "left by an unpack");
        ProgramFolder::WriteFile(out + u"/.~zelqgone-0123abcd/res/a.txt"_qs, "left by a removal");
        ProgramFolder::WriteFile(out + u"/res/a.txt"_qs, "the user's");
        // Marked as the program's by runs that are over: their locks are no longer held.
        for (const QString &leftover : {out + u"/.~zelqtmp-Ab3dEf"_qs, out + u"/.~zelqgone-0123abcd"_qs})
            QVERIFY(FolderLock::MarkAsOwn(NativePath(leftover)).Ok());

        Start();
        // The removal runs in the background, so the folder can be looked at only after this wait.
        WaitForBackgroundRemovals();
        // Makes sure the start really looked at this folder; if the default were another one, the
        // checks below would be about the wrong place.
        QCOMPARE(UnpackDir, QDir::toNativeSeparators(out));
        // Names that begin with a dot are hidden on Unix. Without QDir::Hidden a folder left
        // behind would not be listed and the test would pass all the same.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{u"res"_qs});
        QCOMPARE(ProgramFolder::ReadFile(out + u"/res/a.txt"_qs), QByteArray("the user's"));
    }

    void missingUnpackerEndsTheProgram()
    {
        QFile::remove(folder->Unpacker());
        // Built by hand instead of through Start(), because the test needs the result of
        // FormCreate, which is false here.
        window = std::make_unique<TF_Main>(folder->Executable());
        QVERIFY(!window->FormCreate());
        // System errors are shown as the system's text, a space and the path concerned.
        QCOMPARE(prompts->messages, QStringList{SystemErrorText(ENOENT) + u' ' + folder->Unpacker()});
        QVERIFY(services->runs.isEmpty());
    }

    void shortcuts_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("alsoHeld"); // held with Ctrl
        // The enums go in as int, the type of their columns, and shortcuts() converts them back.
        // In the Ctrl+X rows buttonEnabled has no effect, as no button belongs to that key.
        const auto row = [](const char *name, bool busy, Qt::Key key, bool buttonEnabled, Effect effect,
                            Qt::KeyboardModifiers alsoHeld = {}) {
            QTest::newRow(name) << busy << int(key) << buttonEnabled << int(effect) << int(alsoHeld.toInt());
        };
        row("idle Ctrl+S", false, Qt::Key_S, true, Effect::Listing);
        row("idle Ctrl+S, button disabled", false, Qt::Key_S, false, Effect::Nothing);
        row("idle Ctrl+U", false, Qt::Key_U, true, Effect::Unpack);
        row("idle Ctrl+U, button disabled", false, Qt::Key_U, false, Effect::Nothing);
        row("idle Ctrl+X", false, Qt::Key_X, true, Effect::Close);
        // Btn_Cancel is enabled in this row, yet without a job the key must not set the cancel
        // flag.
        row("idle Ctrl+C", false, Qt::Key_C, true, Effect::Nothing);
        row("busy Ctrl+C", true, Qt::Key_C, true, Effect::Cancel);
        row("busy Ctrl+C, cancel disabled", true, Qt::Key_C, false, Effect::Nothing);
        row("busy Ctrl+S", true, Qt::Key_S, true, Effect::Nothing);
        row("busy Ctrl+U", true, Qt::Key_U, true, Effect::Nothing);
        row("busy Ctrl+X", true, Qt::Key_X, true, Effect::Nothing);
        // Shift and Alt are not looked at.
        row("idle Ctrl+Shift+S", false, Qt::Key_S, true, Effect::Listing, Qt::ShiftModifier);
        row("idle Ctrl+Alt+U", false, Qt::Key_U, true, Effect::Unpack, Qt::AltModifier);
        row("idle Ctrl+Shift+Alt+X", false, Qt::Key_X, true, Effect::Close, Qt::ShiftModifier | Qt::AltModifier);
        row("busy Ctrl+Shift+C", true, Qt::Key_C, true, Effect::Cancel, Qt::ShiftModifier);
    }

    // Each row presses one key with Ctrl and then checks all the possible effects, so a row fails
    // as well when the key sets off something besides the expected one.
    void shortcuts()
    {
        QFETCH(bool, busy);
        QFETCH(int, key);
        QFETCH(bool, buttonEnabled);
        QFETCH(int, effect);
        QFETCH(int, alsoHeld);
        TF_Main &main = Start();
        // One entry in the list, so that an unpack has exactly one filter to run.
        SetEntries({u"res\\*.*"_qs});
        main.UpdateUnpackButton(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs));
        // False enters busy mode and true leaves it. No job is running, so nothing ends the mode
        // or clears the flags before they are checked.
        if (busy)
            main.SetBusy(&main, false);
        // For Ctrl+X this picks Btn_Cancel only because there has to be a value; the button is
        // then left alone.
        QPushButton *button = key == Qt::Key_S   ? FindControl<QPushButton>(main, u"Btn_GetContents"_qs)
                              : key == Qt::Key_U ? FindControl<QPushButton>(main, u"Btn_Unpack"_qs)
                                                 : FindControl<QPushButton>(main, u"Btn_Cancel"_qs);
        if (key != Qt::Key_X)
            button->setEnabled(buttonEnabled);
        main.activateWindow();
        // Focus and shortcuts depend on the window being active, which the window system grants
        // some time after the request.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->setFocus();

        QTest::keyClick(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs), Qt::Key(key),
                        Qt::ControlModifier | Qt::KeyboardModifiers::fromInt(alsoHeld));

        // The kind of job is read from its first run: the program started and its first argument.
        // The emptiness check comes first, since runs[0] must exist.
        const bool ranUnpacker = !services->runs.isEmpty() && services->runs[0].program == main.Paths().UnpackerExe;
#ifdef Q_OS_WIN
        // On Windows a listing goes through cmd, so the program started tells it from an unpack.
        const bool listed = !services->runs.isEmpty() && services->runs[0].program == u"cmd.exe"_qs;
#else
        // The long listing is asked for first.
        const bool listed = ranUnpacker && services->runs[0].arguments.value(0) == u"-L"_qs;
#endif
        const bool unpacked = ranUnpacker && services->runs[0].arguments.value(0) == u"-x"_qs;
        QCOMPARE(listed, effect == int(Effect::Listing));
        QCOMPARE(unpacked, effect == int(Effect::Unpack));
        // One job, though busy mode takes the focus from the list the key was pressed in: a
        // listing runs the long listing and then the short one, the unpack its one filter.
        QCOMPARE(services->runs.size(), listed ? 2 : unpacked ? 1 : 0);
        // Closing hides the window, while the object itself stays with the fixture and can still
        // be asked.
        QCOMPARE(!main.isVisible(), effect == int(Effect::Close));
        QCOMPARE(CancelRequested, effect == int(Effect::Cancel));
    }

    void ctrlXInTheSearchBoxCuts()
    {
        TF_Main &main = Start();
        QLineEdit *search = FindControl<QLineEdit>(main, u"LEdit_Search"_qs);
        // The box is disabled until something in a tree is selected, and a disabled box takes no
        // keys.
        search->setEnabled(true);
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        search->setFocus();
        search->setText(u"gui"_qs);
        // Cut takes only the selected text; without a selection both the box and the clipboard
        // would stay as they are.
        search->selectAll();

        QTest::keyClick(search, Qt::Key_X, Qt::ControlModifier);

        // The same key closes the program when pressed in the list, so the box has to take it
        // first.
        QVERIFY(main.isVisible());
        QCOMPARE(search->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), u"gui"_qs);

        // With Shift held the box takes no Cut key, and the program still goes on.
        QTest::keyClick(search, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(main.isVisible());
    }

    // The main window's keys do nothing while the settings window is open over it.
    void shortcutsWaitForTheSettingsWindow()
    {
        TF_Main &main = Start();
        // With an entry in the list, Ctrl+U would start a run if the key got through.
        SetEntries({u"res\\*.*"_qs});
        // The test goes on while the settings window is open, so showing it must not block until
        // it is closed.
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Settings"_qs), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(main.F_Settings));

        // The keys go to the settings window, where the user's typing would land while it is open.
        for (const Qt::Key key : {Qt::Key_S, Qt::Key_U, Qt::Key_X})
            QTest::keyClick(main.F_Settings, key, Qt::ControlModifier);

        QVERIFY(services->runs.isEmpty());
        QVERIFY(main.isVisible());
        QVERIFY(main.F_Settings->isVisible());
    }

    void busyMode_data()
    {
        QTest::addColumn<bool>("fromUnpackButton");
        QTest::newRow("listing") << false;
        QTest::newRow("unpacking") << true;
    }

    void busyMode()
    {
        QFETCH(bool, fromUnpackButton);
        TF_Main &main = Start();
        QPushButton *unpack = FindControl<QPushButton>(main, u"Btn_Unpack"_qs);
        // The sender decides what the progress panel says: Btn_Unpack gives the unpacking text,
        // aligned left, and the window itself gives the text for building the tree.
        QObject *sender = fromUnpackButton ? static_cast<QObject *>(unpack) : &main;
        main.SetBusy(sender, false);
        QVERIFY(Busy);
        // All the controls that could start a second job or change the input of the running one.
        for (QWidget *control : FindControls<QWidget>(
                 main, {u"VT"_qs, u"LB_Unpack"_qs, u"Btn_GetContents"_qs, u"Btn_Unpack"_qs, u"Btn_Settings"_qs,
                        u"Btn_AddUserPath"_qs, u"L_ContentTree"_qs, u"LEdit_Search"_qs}))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(FindControl<QFrame>(main, u"Panel_Progress"_qs)->isVisible());
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Cancel"_qs)->isEnabled());
        QCOMPARE(FindControl<QLabel>(main, u"Lbl_Progress"_qs)->text(), fromUnpackButton ? sUnpacking : sBuildingTree);
        QCOMPARE(FindControl<QLabel>(main, u"Lbl_Progress"_qs)->alignment().testFlag(Qt::AlignLeft), fromUnpackButton);

        // Put in while busy, so that leaving busy mode finds an entry and enables Btn_Unpack.
        SetEntries({u"a"_qs});
        main.SetBusy(sender, true);
        QVERIFY(!Busy);
        QVERIFY(!FindControl<QFrame>(main, u"Panel_Progress"_qs)->isVisible());
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
        // Leaving busy mode does not simply enable everything: listing is possible again, while
        // the controls that need a tree selection stay disabled.
        QVERIFY(FindControl<QPushButton>(main, u"Btn_GetContents"_qs)->isEnabled());
        QVERIFY2(!FindControl<QPushButton>(main, u"Btn_AddToList"_qs)->isEnabled(), "no tree selection");
        QVERIFY(!FindControl<QLineEdit>(main, u"LEdit_Search"_qs)->isEnabled());
    }

    void cancelButtonOnlySetsTheFlag()
    {
        TF_Main &main = Start();
        main.SetBusy(&main, false);
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Cancel"_qs), Qt::LeftButton);
        QVERIFY(CancelRequested);
        // The button only asks. Busy mode is left by the job when it sees the flag, and here there
        // is no job.
        QVERIFY(Busy);
    }

    void listingChecksPathsFirst_data()
    {
        QTest::addColumn<QString>("packDir");
        QTest::addColumn<QString>("unpackDir");
        QTest::addColumn<bool>("pathError");
        QTest::newRow("cyrillic packages directory") << u"/tmp/Игры"_qs << u"/tmp/out"_qs << true;
        // A null packages directory stands for the folder's own res_packages, so that only the
        // output path can be refused.
        QTest::newRow("cyrillic output directory") << QString() << u"/tmp/вывод"_qs << true;
        QTest::newRow("missing packages directory") << u"/nonexistent/zelq"_qs << u"/tmp/out"_qs << false;
        QTest::newRow("empty packages directory") << u""_qs << u"/tmp/out"_qs << false;
    }

    void listingChecksPathsFirst()
    {
        QFETCH(QString, packDir);
        QFETCH(QString, unpackDir);
        QFETCH(bool, pathError);
        TF_Main &main = Start();
        // isNull and not isEmpty, which would also replace a path that is given but empty.
        PackDir = packDir.isNull() ? folder->File(u"res_packages"_qs) : packDir;
        UnpackDir = unpackDir;
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        // One message only: the listing stops at the first failed check and does not go on to the
        // next.
        QCOMPARE(prompts->messages.size(), 1);
        // The check of the characters comes before the check that the folder exists, so a Cyrillic
        // path gives the path error and not the system's.
        QCOMPARE(prompts->messages[0], pathError ? sPathError : SystemErrorText(ENOENT) + u' ' + PackDir);
        QVERIFY(services->runs.isEmpty());
        QVERIFY(!Busy);
        // The checks come before anything is written, so a refused listing leaves no script
        // behind.
        QVERIFY(!QFile::exists(main.Paths().ListingScript));
    }

    // The unpacker itself lists, its output going into the listing file: no shell in between.
    // It is asked for its long listing first; without one, for the short listing as always.
    void listingRunsTheUnpackerHidden()
    {
        TF_Main &main = Start();
        services->onRun = [&](const RecordingServices::Run &) -> std::optional<QString> {
            // QVERIFY ends a failed check with a plain return, which does not compile in a
            // function that returns a value. The inner lambda returns nothing; a failure in it is
            // recorded, but the run goes on.
            [&] { QVERIFY(Busy); }();
            return std::nullopt;
        };
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        // The callback writes no listing file, so the long listing counts as not available and the
        // short one follows.
        QCOMPARE(services->runs.size(), 2);
        for (int run = 0; run < 2; ++run) {
            // Run 0 asks with -L and run 1 with -l; the rest of the command is the same for both.
            const QString option = run == 0 ? u"-L"_qs : u"-l"_qs;
#ifdef Q_OS_WIN
            // Windows runs the listing through the .bat beside the program and cmd.
            const ListingCommand listing =
                ListingScript::Command(main.Paths().UnpackerExe, PackDir, main.Paths().ContentsFile,
                                       main.Paths().ListingScript, option)
                    .Value();
            QCOMPARE(services->runs[run].program, listing.program);
            QCOMPARE(services->runs[run].arguments, listing.arguments);
#else
            QCOMPARE(services->runs[run].program, main.Paths().UnpackerExe);
            QCOMPARE(services->runs[run].arguments, (QStringList{option, PackDir}));
            // The output goes into the file directly, so no redirection is needed among the
            // arguments.
            QCOMPARE(services->runs[run].outputFile, main.Paths().ContentsFile);
#endif
        }
#ifdef Q_OS_WIN
        // The second run wrote its script over the first one's, so the file left behind holds the
        // short option.
        QVERIFY(ProgramFolder::ReadFile(main.Paths().ListingScript).contains(" -l \"" + PackDir.toUtf8() + "\" > "));
#else
        QVERIFY(!QFile::exists(main.Paths().ListingScript));
#endif
        // The stand-in wrote no listing file.
        QCOMPARE(prompts->messages, QStringList{SystemErrorText(ENOENT) + u' ' + main.Paths().ContentsFile});
        QVERIFY(!Busy);
    }

    void errorListingIsShownAndDeleted()
    {
        TF_Main &main = Start();
        services->onRun = [&](const RecordingServices::Run &) -> std::optional<QString> {
            // The callback leaves an error text where the listing should be, with a byte order
            // mark before it and a second line after it.
            ProgramFolder::WriteFile(main.Paths().ContentsFile, "\xEF\xBB\xBF[ERROR] no packages in /x\r\nmore\r\n");
            return std::nullopt;
        };
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        // Only the first line is shown, without the byte order mark and the line end.
        QCOMPARE(prompts->messages, QStringList{u"[ERROR] no packages in /x"_qs});
        // An error text is not a listing, so it must not stay under the listing's name.
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
        QVERIFY(!Busy);
    }

    void outputFolder_data()
    {
        QTest::addColumn<bool>("checkCRC");
        QTest::addColumn<bool>("fromPopup");
        QTest::addColumn<QString>("temporaryFolder");
        QTest::newRow("plain") << false << false << QString();
        // A folder made for this unpack alone, gone once its files are merged.
        QTest::newRow("with comparison") << true << false << u"/.~zelqtmp-"_qs;
        // The popup command also unpacks straight into the output folder when the comparison
        // option is on; only the button goes through a temporary folder.
        QTest::newRow("compare with the other folder") << true << true << QString();
    }

    // Starts one unpack by button or popup command and reads from the recorded run which folder
    // the unpacker was told to write to.
    void outputFolder()
    {
        QFETCH(bool, checkCRC);
        QFETCH(bool, fromPopup);
        QFETCH(QString, temporaryFolder);
        TF_Main &main = Start();
        UnpackDir = folder->File(u"out"_qs);
        if (checkCRC)
            F_SettingsCheck(main, u"Chb_CheckCRC"_qs);
        SetEntries({u"res\\*.*"_qs});
        main.UpdateUnpackButton(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs));
        if (fromPopup)
            main.MenuItem0->trigger();
        else
            QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        QCOMPARE(services->runs.size(), 1);
        // The output folder is the fourth argument of an unpack run.
        const QString output = services->runs[0].arguments[3];
        if (temporaryFolder.isEmpty()) {
            QCOMPARE(output, UnpackDir);
        } else {
            QVERIFY2(output.startsWith(UnpackDir + temporaryFolder), qPrintable(output));
            // Exactly six characters follow the prefix, as in .~zelqtmp-Ab3dEf, which makes the
            // folder's name differ from run to run.
            QCOMPARE(output.size(), UnpackDir.size() + temporaryFolder.size() + 6);
            // The folder is no longer under this name when the click returns, even if its removal
            // is still going on in the background.
            QVERIFY(!QFileInfo::exists(output));
        }
        // The popup command's comparison mode lasts for one job; left set, it would change the
        // next unpack by the button.
        QVERIFY(!CompareMode);
    }

    void listIsSavedBeforeThePathChecks()
    {
        TF_Main &main = Start();
        F_SettingsCheck(main, u"Chb_SaveChoice"_qs);
        F_SettingsCheck(main, u"Chb_CheckCRC"_qs);
        prompts->messages.clear(); // the comparison option's warning
        // Given out of alphabetical order, to show that saving keeps the order of the list.
        SetEntries({u"res\\b"_qs, u"res\\a"_qs});
        // The path check refuses this folder, so the job stops after the save and before any run.
        PackDir = u"/tmp/Игры"_qs;
        main.MenuItem0->trigger();
        // Each entry is followed by CR LF, the last one too.
        QCOMPARE(ProgramFolder::ReadFile(main.Paths().UnpackListFile), QByteArray("res\\b\r\nres\\a\r\n"));
        QCOMPARE(prompts->messages, QStringList{sPathError});
        QVERIFY(services->runs.isEmpty());
        QVERIFY2(!CompareMode, "a stopped job clears the comparison mode");
    }

    void rememberedListAtStartUp_data()
    {
        QTest::addColumn<bool>("autoUnpack");
        QTest::newRow("restored only") << false;
        QTest::newRow("restored and unpacked") << true;
    }

    void rememberedListAtStartUp()
    {
        QFETCH(bool, autoUnpack);
        // QByteArray::number turns the flag into 0 or 1, the form the configuration uses.
        ProgramFolder::WriteFile(folder->File(u"zelq-unpacker-gui.cfg"_qs),
                                 "[Settings]\r\nSaveChoice=1\r\nAutoUnpack=" + QByteArray::number(autoUnpack) + "\r\n");
        // The file starts with a byte order mark, is not sorted and has no line end after its last
        // entry.
        ProgramFolder::WriteFile(folder->File(u"zelq-unpacker-gui.fv"_qs), "\xEF\xBB\xBFres\\b\r\nres\\a");
        TF_Main &main = Start();
        // The order is that of the file, and the byte order mark has not become part of the first
        // entry.
        QCOMPARE(Entries(), (QStringList{u"res\\b"_qs, u"res\\a"_qs}));
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
        // An unpack runs once for each entry, so the two entries give two runs.
        QCOMPARE(services->runs.size(), autoUnpack ? 2 : 0);

        // Saved in the encoding it came in, until the list is rebuilt.
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        // The byte order mark is written back, and the last entry now has the line end it came
        // without.
        QCOMPARE(ProgramFolder::ReadFile(main.Paths().UnpackListFile), QByteArray("\xEF\xBB\xBFres\\b\r\nres\\a\r\n"));
        QApplication::clipboard()->setText(u"res\\c"_qs);
        // Pasting rebuilds the list in sorted order. The next save therefore has a before b, with
        // the new c behind them, and no byte order mark.
        FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->PasteClipboardToList();
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        QCOMPARE(ProgramFolder::ReadFile(main.Paths().UnpackListFile), QByteArray("res\\a\r\nres\\b\r\nres\\c\r\n"));
    }

    void typedEntryIsAppended()
    {
        TF_Main &main = Start();
        // One answer for two questions: the first click uses it up, and the second gets the
        // default, as if the user had cancelled.
        prompts->textAnswers = {u"res\\*.xml"_qs};
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_AddUserPath"_qs), Qt::LeftButton);
        QCOMPARE(Entries(), QStringList{u"res\\*.xml"_qs});
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
        QCOMPARE(prompts->askedCaptions, QStringList{sAddPathCaption});

        // Cancelled: the empty default.
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_AddUserPath"_qs), Qt::LeftButton);
        // An empty answer adds no entry and leaves the list as it was.
        QCOMPARE(Entries(), QStringList{u"res\\*.xml"_qs});
    }

    void listKeys()
    {
        TF_Main &main = Start();
        UnpackListBox *list = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs);
        SetEntries({u"a"_qs, u"b"_qs, u"c"_qs});
        main.UpdateUnpackButton(list);
        list->setFocus();

        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 3);

        // A known text on the clipboard shows later whether Copy has replaced it.
        QApplication::clipboard()->setText(u"untouched"_qs);
        // Selects a and c, leaving out the b between them.
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
        // The current entry is another one: the list's own Copy would put it on the clipboard.
        list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        // Each copied entry, the last one included, is followed by a single CR and not by CR LF.
        QCOMPARE(QApplication::clipboard()->text(), u"a\rc\r"_qs);

        QTest::keyClick(list, Qt::Key_Delete);
        // Delete removes the whole selection, a and c, and leaves b although it is the current
        // entry.
        QCOMPARE(Entries(), QStringList{u"b"_qs});

        // Three lines, one of them already in the list.
        QApplication::clipboard()->setText(u"z\r\nA\r\nb\r\n"_qs);
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        // The b is not doubled, and the list is sorted after the paste: b with z, A and b added
        // gives A, b, z.
        QCOMPARE(Entries(), (QStringList{u"A"_qs, u"b"_qs, u"z"_qs}));

        // The first entry is current but not selected, so Copy has nothing to take and must leave
        // the clipboard alone.
        list->clearSelection();
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        QApplication::clipboard()->setText(u"untouched"_qs);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"untouched"_qs);

        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(Entries().isEmpty());
        // The list updates Btn_Unpack itself when its last entry goes, without a call from the
        // test.
        QVERIFY(!FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
    }

    void pasteIntoAnEmptyListEnablesUnpack()
    {
        TF_Main &main = Start();
        QApplication::clipboard()->setText(u"res\\gui\\*.*"_qs);
        FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->setFocus();
        // The paste has to enable the button by itself, as the test does not call
        // UpdateUnpackButton.
        QTest::keyClick(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
    }

    void folderEntriesAreBold()
    {
        TF_Main &main = Start();
        // The third entry has *.* in the middle with an x behind it and is bold too, so the
        // pattern does not have to end the entry.
        SetEntries({u"res\\gui\\*.*"_qs, u"res\\gui\\icon.png"_qs, u"gui*.*x"_qs});
        const QAbstractItemModel *model = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->model();
        QVERIFY(model->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(model->index(2, 0).data(Qt::FontRole).value<QFont>().bold());
    }

    // The hint appears when the entry is wider than the list's width minus 10. For an entry of 200
    // pixels, a list of 210 gives 200 > 200, no hint, and one of 209 gives 200 > 199, a hint.
    void hintForEntriesWiderThanTheList_data()
    {
        QTest::addColumn<int>("spare");
        QTest::addColumn<bool>("hint");
        QTest::newRow("exactly the width minus 10") << 10 << false;
        QTest::newRow("one pixel wider") << 9 << true;
    }

    void hintForEntriesWiderThanTheList()
    {
        QFETCH(int, spare);
        QFETCH(bool, hint);
        TF_Main &main = Start();
        UnpackListBox *list = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs);
        const QString entry = u"res\\gui\\a rather long entry name.png"_qs;
        SetEntries({entry});
        list->setFixedWidth(EntryWidth(list, entry) + spare);
        // The tool tip is shared by the whole application, so one left from before would count as
        // this entry's.
        QToolTip::hideText();
        const QPoint onEntry = list->visualRect(list->model()->index(0, 0)).center();
        // Sent directly, so that the test need not hover over the entry and wait for the tip. The
        // event needs the point both within the viewport and on the screen.
        QHelpEvent help(QEvent::ToolTip, onEntry, list->viewport()->mapToGlobal(onEntry));
        QApplication::sendEvent(list->viewport(), &help);
        QCOMPARE(QToolTip::isVisible(), hint);
        if (hint)
            QCOMPARE(QToolTip::text(), entry);
    }

    void doubleClickOpensTheOutputFolder()
    {
        TF_Main &main = Start();
        SetEntries({u"a"_qs});
        // Item views take mouse events through their viewport; the point lies on the first entry.
        QTest::mouseDClick(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->viewport(), Qt::LeftButton, {},
                           QPoint(5, 5));
        // The folder opened is the output folder as a whole, whichever entry was clicked.
        QCOMPARE(services->openedFolders, QStringList{UnpackDir});
    }

    void unpackWithComparisonMergesNewFiles()
    {
        TF_Main &main = Start();
        F_SettingsCheck(main, u"Chb_CheckCRC"_qs);
        UnpackDir = folder->File(u"out"_qs);
        // Plays the unpacker: it puts one file into the folder named in the run, which is the
        // temporary one here.
        services->onRun = [](const RecordingServices::Run &run) -> std::optional<QString> {
            QDir().mkpath(run.arguments[3] + u"/res/gui"_qs);
            ProgramFolder::WriteFile(run.arguments[3] + u"/res/gui/a.png"_qs, "new");
            return std::nullopt;
        };
        SetEntries({u"res\\gui\\*.*"_qs});
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        QCOMPARE(services->runs.size(), 1);
        QVERIFY(services->runs[0].arguments[3].startsWith(UnpackDir + u"/.~zelqtmp-"_qs));
        // The output folder had no such file, so the merge brings it over as new.
        QCOMPARE(ProgramFolder::ReadFile(UnpackDir + u"/res/gui/a.png"_qs), QByteArray("new"));
        // The temporary tree goes in the background; the program waits for it before it ends.
        WaitForBackgroundRemovals();
        QCOMPARE(QDir(UnpackDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"res"_qs});
        QVERIFY(main.F_Details->isVisible());
        // The details window lists the files that are new, one in this case.
        QCOMPARE(FindControl<QListWidget>(*main.F_Details, u"LB_Details"_qs)->count(), 1);
        QVERIFY(!Busy);
    }

    // Summing a large pair takes a while: the window goes on handling events, and Cancel,
    // disabled for the comparison, stays so (neither the button nor Ctrl+C cancels it).
    void comparisonKeepsTheWindowAliveAndCancelDisabled()
    {
        TF_Main &main = Start();
        F_SettingsCheck(main, u"Chb_CheckCRC"_qs);
        UnpackDir = folder->File(u"out"_qs);
        services->onRun = [](const RecordingServices::Run &run) -> std::optional<QString> {
            // The same file goes into the temporary folder and the output folder, so that there is
            // a pair to compare. Each is 1 << 27 = 134217728 bytes, large enough for the timer to
            // fire while the pair is summed.
            for (const QString &root : {run.arguments[3], UnpackDir}) {
                QDir().mkpath(root + u"/res"_qs);
                QFile big(root + u"/res/big.bin"_qs);
                big.open(QIODevice::WriteOnly);
                big.resize(qint64(1) << 27);
            }
            return std::nullopt;
        };
        // Counts the times the timer fired during the job, which can happen only if the window
        // handles events meanwhile.
        int busyTicks = 0;
        bool cancelEnabled = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            // Ticks outside the job say nothing about the comparison, and Cancel pressed then
            // would test something else.
            if (!Busy)
                return;
            ++busyTicks;
            // Once true it stays true, so a single moment with Cancel enabled is enough to fail
            // the test.
            cancelEnabled = cancelEnabled || FindControl<QPushButton>(main, u"Btn_Cancel"_qs)->isEnabled();
            // Both ways to cancel are tried on every tick; as Cancel is disabled, neither may set
            // the flag.
            QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Cancel"_qs), Qt::LeftButton);
            QTest::keyClick(&main, Qt::Key_C, Qt::ControlModifier);
        });
        ticker.start(2);
        SetEntries({u"res\\big.bin"_qs});

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);

        // Without a single tick the checks of Cancel below would pass with nothing tried.
        QVERIFY(busyTicks > 0);
        QVERIFY(!cancelEnabled);
        QVERIFY(!CancelRequested);
        QVERIFY(!Busy);
        // The temporary tree goes in the background; the program waits for it before it ends.
        WaitForBackgroundRemovals();
        QCOMPARE(QDir(UnpackDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"res"_qs});
    }

    void closingDuringTheStartUpListingStartsNothingMore()
    {
        // All the start-up steps are switched on: listing, restoring the remembered list and
        // unpacking it. Each would leave a trace if it still took place.
        ProgramFolder::WriteFile(folder->File(u"zelq-unpacker-gui.cfg"_qs),
                                 "[Settings]\r\nAutoTree=1\r\nSaveChoice=1\r\nAutoUnpack=1\r\n");
        ProgramFolder::WriteFile(folder->File(u"zelq-unpacker-gui.fv"_qs), "res\\a\r\n");
        services->onRun = [this](const RecordingServices::Run &) -> std::optional<QString> {
            // Goes through the fixture's window, because Start() has not returned its reference
            // yet when this runs.
            window->close();
            return std::nullopt;
        };
        Start();
        // Only the listing that was running when the window closed: neither the short listing nor
        // the unpack follows.
        QCOMPARE(services->runs.size(), 1);
        // The remembered list is not restored either, although its file holds an entry.
        QVERIFY(Entries().isEmpty());
    }

    void addingTheTreeSelection()
    {
        TF_Main &main = Start();
        LoadListing({u"gui/icon.png"_qs, u"gui/Main.xml"_qs, u"scripts/a.lua"_qs, u"readme.txt"_qs});
        ContentTreeView *tree = FindControl<ContentTreeView>(main, u"VT"_qs);
        // The first entry names the gui folder in other letter case and the last one names a file
        // of the tree; neither may be doubled by what is added.
        SetEntries({u"res\\GUI\\*.*"_qs, u"typed"_qs, u"res\\readme.txt"_qs});

        const NodeId gui = FindNode(u"gui"_qs);
        const NodeId icon = FindNode(u"icon.png"_qs);
        const NodeId script = FindNode(u"a.lua"_qs);
        // The icon lies inside the selected gui folder, so the folder's entry already covers it.
        for (NodeId node : {gui, icon, script})
            tree->selectionModel()->select(tree->Model()->IndexOf(node), QItemSelectionModel::Select);
        // Ctrl is held and the point lies off the rows, so the click leaves the selection made
        // above as it is.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(-5, -5));
        main.VTClick();
        QVERIFY(FindControl<QPushButton>(main, u"Btn_AddToList"_qs)->isEnabled());
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_AddToList"_qs), Qt::LeftButton);

        // Only the script is new. The gui folder matches the entry already there, which keeps its
        // spelling, the icon gets no entry of its own, and the result is sorted.
        QCOMPARE(Entries(),
                 (QStringList{u"res\\GUI\\*.*"_qs, u"res\\readme.txt"_qs, u"res\\scripts\\a.lua"_qs, u"typed"_qs}));
        QVERIFY(FindControl<QPushButton>(main, u"Btn_AddToList"_qs)->isEnabled());
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
        // Adding entries also measures them again, as the scroll extent of the list depends on the
        // widest one.
        QVERIFY(MaxItemWidth > 0);
    }

    // A click in the tree makes ">>" and the search box follow the selection it leaves.
    void treeClickFollowsTheSelection()
    {
        TF_Main &main = Start();
        LoadListing({u"gui/icon.png"_qs});
        ContentTreeView *tree = FindControl<ContentTreeView>(main, u"VT"_qs);
        const QPoint onTop = tree->visualRect(tree->Model()->IndexOf(FindNode(u"res"_qs))).center();
        const QList<QWidget *> followers = FindControls<QWidget>(main, {u"Btn_AddToList"_qs, u"LEdit_Search"_qs});

        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onTop);
        for (const QWidget *follower : followers)
            QVERIFY2(follower->isEnabled(), qPrintable(follower->objectName()));

        // A click with Ctrl takes the selected row out of the selection again, leaving none.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, onTop);
        QVERIFY(!tree->selectionModel()->hasSelection());
        for (const QWidget *follower : followers)
            QVERIFY2(!follower->isEnabled(), qPrintable(follower->objectName()));
    }

    void topNodeAddsEverything()
    {
        TF_Main &main = Start();
        LoadListing({u"gui/icon.png"_qs});
        ContentTreeView *tree = FindControl<ContentTreeView>(main, u"VT"_qs);
        // A selection made in code is no click, so AddSelectionToList is called directly below
        // instead of pressing the button.
        tree->selectionModel()->select(tree->Model()->IndexOf(FindNode(u"res"_qs)), QItemSelectionModel::Select);
        main.AddSelectionToList();
        // The top node stands for the whole tree and becomes one entry with the pattern for
        // everything under it.
        QCOMPARE(Entries(), QStringList{u"res\\*.*"_qs});
    }

    void cancelDuringTheLoadLeavesAPartialTreeAndAnIdleWindow()
    {
        TF_Main &main = Start();
        QStringList lines;
        for (int i = 0; i < 300000; ++i)
            lines.append(u"data/folder%1/file%2.bin"_qs.arg(i % 300).arg(i));
        // Pressed at the first moment the load lets the window handle events.
        QPushButton *cancel = FindControl<QPushButton>(main, u"Btn_Cancel"_qs);
        // A timer of 0 fires as soon as events are handled, which first happens inside
        // LoadListing(). It therefore has to be set before that call.
        QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
        LoadListing(lines);
        QVERIFY(!Busy);
        // The job clears the flag when it stops; left set, it would cancel the next job.
        QVERIFY(!CancelRequested);
        QVERIFY(!FindControl<QFrame>(main, u"Panel_Progress"_qs)->isVisible());
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
        // A full tree has a node for each of the 300000 files and more for the folders, so fewer
        // nodes than lines means the load stopped early.
        QVERIFY2(FindControl<ContentTreeView>(main, u"VT"_qs)->Tree().NodeCount() < lines.size(),
                 "the load went on to the end");
        QVERIFY(prompts->messages.isEmpty());
    }

    // Cancel while the listing runs ends it, the listing being of no use in part: the tree
    // stays as it was, nothing is said, and the window is idle again.
    void cancelDuringTheListingKeepsTheTree()
    {
        TF_Main &main = Start();
        // Gives the window a tree that has to outlive the cancelled listing.
        LoadListing({u"old"_qs});
        services->onRun = [&](const RecordingServices::Run &) -> std::optional<QString> {
            // A listing with whole lines is on disk when Cancel is pressed, so only the cancel
            // flag can keep it out of the tree.
            ProgramFolder::WriteFile(main.Paths().ContentsFile, "a\r\nb\r\n");
            QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Cancel"_qs), Qt::LeftButton);
            return std::nullopt;
        };
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        // The cancel comes during the long listing, and the short one must not follow.
        QCOMPARE(services->runs.size(), 1);
        QVERIFY(FindNode(u"old"_qs) != NoNode);
        QCOMPARE(FindNode(u"a"_qs), NoNode);
        QVERIFY(prompts->messages.isEmpty());
        QVERIFY(!CancelRequested);
        QVERIFY(!Busy);
    }

    void searchBox()
    {
        TF_Main &main = Start();
        LoadListing({u"gui/GUI_old.png"_qs, u"maps/mygui.bin"_qs, u"scripts/a.lua"_qs});
        // The message at the end of the search is compared word for word, so the language is fixed
        // to English.
        ApplyProgramTexts(1);
        QLineEdit *box = FindControl<QLineEdit>(main, u"LEdit_Search"_qs);
        const ContentTreeView *tree = FindControl<ContentTreeView>(main, u"VT"_qs);
        box->setEnabled(true);
        box->setText(u"gui"_qs);
        QStringList found;
        // Three names contain the text, so the fourth press finds nothing more.
        for (int press = 0; press < 4; ++press) {
            QTest::keyClick(box, Qt::Key_Return);
            found.append(tree->Tree().Name(tree->HighlightedNode()).toString());
        }
        // The search ignores letter case and matches inside a name, as in mygui.bin. The fourth
        // press gives the message and leaves the highlight on the last hit.
        QCOMPARE(found, (QStringList{u"gui"_qs, u"GUI_old.png"_qs, u"mygui.bin"_qs, u"mygui.bin"_qs}));
        QCOMPARE(prompts->messages, QStringList{u"End of find in tree of contents."_qs});
        // After the message the search starts again from the top, so the fifth press finds the gui
        // folder.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(tree->Tree().Name(tree->HighlightedNode()).toString(), u"gui"_qs);
        QVERIFY2(!tree->selectionModel()->hasSelection(), "a hit is highlighted, not selected");
        // Only selected nodes are added, so a highlighted hit gives no entry.
        main.AddSelectionToList();
        QVERIFY(Entries().isEmpty());
    }

private:
    static void F_SettingsCheck(TF_Main &main, const QString &name)
    {
        // Ticks the box in code, with its handlers running as for a user's change. For
        // Chb_CheckCRC this puts the option's warning into prompts->messages, so a test that
        // compares the messages has to clear them afterwards.
        FindControl<QCheckBox>(main.F_Settings, name)->setChecked(true);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
