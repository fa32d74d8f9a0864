/*
 * Drives the settings window of a real main window with simulated clicks and keys, then checks
 * widget states, the shared path variables and the bytes of the configuration file. Start builds a
 * Program in a temporary folder, OpenSettings shows the window, and the tests compare Options,
 * PackDir, UnpackDir and CompDir with what was clicked or typed. Those path variables are global
 * and outlive a Program, so init resets the state before each test. A prompts double is created
 * before the code that may ask or report something, so its calls can be checked. The last tests
 * call PickFolder and CheckBoxKey directly, without a main window.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/text/default_language.h"
#include "file_bytes.h"
#include "find_control.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/folder_picker.h"
#include "gui/program_state.h"
#include "test_doubles.h"
#include "window_doubles.h"

using namespace zelq;
using zelq::test::FindControl;
using zelq::test::FindControls;
using zelq::test::ReadFile;
using zelq::test::WriteFile;

namespace {

// The program started from an executable path inside a temporary folder, with the unpacker
// beside it (start-up ends the program without one) and, when given, a configuration file.
struct Program {
    // Members are initialised in this order and each path builds on the ones above it, so the
    // order must stay. Destruction runs backwards: the main window goes first, while its folder
    // still exists, and the folder is removed last.
    QTemporaryDir dir;
    QString executable = dir.filePath(QStringLiteral("zelq-unpacker-gui"));
    QString configFile = executable + QStringLiteral(".cfg");
    ProgramPaths paths = ProgramPaths::ForExecutable(executable);
    std::unique_ptr<TF_Main> main;

    // Dereferences main without a check, so it may be called only once main has been created.
    TF_Settings &settings() const { return *main->F_Settings; }
};

// Without a value in config no configuration file is written, while an empty byte array would
// create an empty one. A failed write or a failed start-up gives a null pointer, which callers
// must check before going on.
std::unique_ptr<Program> Start(const std::optional<QByteArray> &config)
{
    auto program = std::make_unique<Program>();
    // Both files have to be on disk before FormCreate runs, because start-up looks for the
    // unpacker and loads the settings. The unpacker is an empty file here: its presence is enough
    // to get through start-up.
    if (!WriteFile(program->paths.UnpackerExe, {}) || (config && !WriteFile(program->configFile, *config)))
        return nullptr;
    program->main = std::make_unique<TF_Main>(program->executable);
    if (!program->main->FormCreate())
        return nullptr;
    return program;
}

// The check box's own hit area starts at its left edge; its middle may lie past its text.
void Click(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// A check box is also a QAbstractButton, but overload resolution prefers the more exact QCheckBox
// version above. This one clicks the middle of the widget, so a check box passed as a plain button
// pointer would be clicked in the wrong spot.
void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

// Returns a QByteArray rather than a literal so that the pieces of a configuration text can be
// joined with +.
QByteArray Flag(bool on) { return on ? "1" : "0"; }

// Records the folder that the dialog would start in.
class StartFolderPrompts final : public UserPrompts {
public:
    // Registers the object as the program-wide prompts for its lifetime. The destructor clears the
    // registration, so no pointer to a dead stack object stays behind. Two such objects must not
    // overlap, since the end of either one clears the registration.
    StartFolderPrompts() { SetPrompts(this); }
    ~StartFolderPrompts() override { SetPrompts(nullptr); }
    void ShowMessage(QWidget *, const QString &) override {}
    void ShowError(QWidget *, const QString &) override {}
    QString AskText(QWidget *, const QString &, const QString &, const QString &defaultText) override
    {
        return defaultText;
    }
    // The default answer is a null string, which stands for a cancelled dialog. The flag for new
    // folders is ignored here.
    QString PickFolder(QWidget *, const QString &, const QString &startFolder, bool) override
    {
        startFolders.append(startFolder);
        return answer;
    }

    QStringList startFolders;
    QString answer;
};

using BoolOption = bool ProgramOptions::*;

} // namespace

// QTest stores column values in QVariant, which needs a metatype for this pointer-to-member type.
// The macro has to stand at global scope, after the alias and before its first use in addColumn or
// QFETCH.
Q_DECLARE_METATYPE(BoolOption)

class TestSettingsWindow : public QObject {
    Q_OBJECT

    // Opens the settings window the way the user does, through the main window's button.
    static void OpenSettings(const Program &program)
    {
        // The click returns while the window is still open, so the button's handler can't be
        // waiting for it to close. That lets the tests carry on and work the controls of a modal
        // window.
        Click(FindControl<QPushButton>(*program.main, u"Btn_Settings"_qs));
        // A failing QVERIFY returns from this helper only: the failure is recorded, but the
        // calling test goes on.
        QVERIFY(program.settings().isVisible());
        QVERIFY(program.settings().isModal());
    }

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so paths left by
    // one row can't reach the next.
    void init() { ResetProgramState(); }

    void windowLook()
    {
        // Declared before the program so that it already records during start-up and is destroyed
        // after the windows that may use it.
        test::RecordingPrompts prompts;
        const auto program = Start(std::nullopt);
        QVERIFY(program);
        const TF_Settings &window = program->settings();
        QCOMPARE(window.size(), QSize(347, 363));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
        // Start-up creates the settings window but must leave it hidden until the button is
        // clicked.
        QVERIFY(!window.isVisible());
    }

    void enablingAfterStartUp_data()
    {
        QTest::addColumn<bool>("userPath");
        QTest::addColumn<bool>("saveChoice");
        QTest::addColumn<bool>("checkCRC");
        // The three low bits of mask give all eight combinations. Mask 5, binary 101, means
        // UserPath and CheckCRC on and SaveChoice off.
        for (int mask = 0; mask < 8; ++mask) {
            const bool userPath = mask & 1, saveChoice = mask & 2, checkCRC = mask & 4;
            QTest::addRow("UserPath=%d SaveChoice=%d CheckCRC=%d", userPath, saveChoice, checkCRC)
                << userPath << saveChoice << checkCRC;
        }
    }
    void enablingAfterStartUp()
    {
        QFETCH(bool, userPath);
        QFETCH(bool, saveChoice);
        QFETCH(bool, checkCRC);
        test::RecordingPrompts prompts;
        // The dependent boxes are stored checked: disabling them must keep their marks.
        const auto program = Start("[Settings]\r\nUserPath=" + Flag(userPath) + "\r\nSaveChoice=" + Flag(saveChoice)
                                   + "\r\nCheckCRC=" + Flag(checkCRC) + "\r\nAutoUnpack=1\r\nBackupFiles=1\r\n");
        QVERIFY(program);
        const TF_Settings &window = program->settings();

        QCOMPARE(FindControl<QCheckBox>(window, u"Chb_UserPath"_qs)->isChecked(), userPath);
        QCOMPARE(FindControl<QCheckBox>(window, u"Chb_SaveChoice"_qs)->isChecked(), saveChoice);
        QCOMPARE(FindControl<QCheckBox>(window, u"Chb_CheckCRC"_qs)->isChecked(), checkCRC);
        // The labels belong to the group too, so a caption is greyed together with its edit.
        const QList<QWidget *> userPathDependents =
            FindControls<QWidget>(window, {u"LEdit_PackPath"_qs, u"L_PackPath"_qs, u"LEdit_UnpackPath"_qs,
                                           u"L_UnpackPath"_qs, u"Btn_SelPackDir"_qs, u"Btn_SelUnpackDir"_qs});
        for (const QWidget *dependent : userPathDependents)
            QCOMPARE(dependent->isEnabled(), userPath);
        QCOMPARE(FindControl<QCheckBox>(window, u"Chb_AutoUnpack"_qs)->isEnabled(), saveChoice);
        const QList<QWidget *> checkCRCDependents = FindControls<QWidget>(
            window, {u"Chb_BackupFiles"_qs, u"LEdit_CompareFolder"_qs, u"L_CompareFolder"_qs, u"Btn_SelCompDir"_qs});
        for (const QWidget *dependent : checkCRCDependents)
            QCOMPARE(dependent->isEnabled(), checkCRC);
        // This box reaches beyond its own window: a menu item of the main window follows it as
        // well.
        QCOMPARE(program->main->MenuItem0->isEnabled(), checkCRC);
        QVERIFY(FindControl<QCheckBox>(window, u"Chb_AutoUnpack"_qs)->isChecked());
        QVERIFY(FindControl<QCheckBox>(window, u"Chb_BackupFiles"_qs)->isChecked());
        // AutoTree is absent from the configuration above, and a missing key means an unchecked
        // box.
        QVERIFY(!FindControl<QCheckBox>(window, u"Chb_AutoTree"_qs)->isChecked());
        // Loading a checked comparison box warns nobody.
        QCOMPARE(prompts.messages, QStringList());
        // The flag must be down once FormCreate is done.
        QVERIFY(!Starting);
    }

    void pathsAfterStartUp_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("edits");  // pack, unpack, compare; "default" for the default
        QTest::addColumn<QStringList>("shared"); // PackDir, UnpackDir, CompDir

        // The real defaults lie in a temporary folder that doesn't exist yet when the rows are
        // built, so a marker stands in for them until the test resolves it.
        const QString d = QStringLiteral("default");
        QTest::newRow("no file") << QByteArray() << QStringList{d, d, d} << QStringList{d, d, d};
        // With UserPath off the stored folders still show in the edits, but PackDir and UnpackDir
        // take the defaults. CompDir doesn't depend on UserPath and takes /c in both this row and
        // the next.
        QTest::newRow("stored, own paths off")
            << QByteArray("[Settings]\r\nPackDir=/p\r\nUnpackDir=/u\r\nCompDir=/c\r\n")
            << QStringList{QStringLiteral("/p"), QStringLiteral("/u"), QStringLiteral("/c")}
            << QStringList{d, d, QStringLiteral("/c")};
        QTest::newRow("stored, own paths on")
            << QByteArray("[Settings]\r\nUserPath=1\r\nPackDir=/p\r\nUnpackDir=/u\r\nCompDir=/c\r\n")
            << QStringList{QStringLiteral("/p"), QStringLiteral("/u"), QStringLiteral("/c")}
            << QStringList{QStringLiteral("/p"), QStringLiteral("/u"), QStringLiteral("/c")};
        // Section and key names match whatever their case, and plain line feeds are accepted as
        // line ends.
        QTest::newRow("keys in lower case")
            << QByteArray("[SETTINGS]\nuserpath=1\npackdir=/p\nunpackdir=/u\ncompdir=/c\n")
            << QStringList{QStringLiteral("/p"), QStringLiteral("/u"), QStringLiteral("/c")}
            << QStringList{QStringLiteral("/p"), QStringLiteral("/u"), QStringLiteral("/c")};
        // A key with an empty value is not the same as a missing key: the path becomes empty
        // instead of falling back to the default.
        QTest::newRow("empty values stay empty")
            << QByteArray("[Settings]\r\nUserPath=1\r\nPackDir=\r\nUnpackDir=\r\nCompDir=\r\n")
            << QStringList{QString(), QString(), QString()} << QStringList{QString(), QString(), QString()};
    }
    void pathsAfterStartUp()
    {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, shared);
        test::RecordingPrompts prompts;
        // The first row's empty array is turned into no file at all, not into an empty file.
        const auto program = Start(config.isEmpty() ? std::nullopt : std::optional<QByteArray>(config));
        QVERIFY(program);
        const ProgramPaths &paths = program->paths;
        const QStringList defaults{paths.DefaultPackDir, paths.DefaultUnpackDir, paths.DefaultCompDir};
        // Works by position: the marker at index 1 becomes DefaultUnpackDir, while /u or an empty
        // string stays as it is. The list is taken by value, so the fetched row isn't changed.
        const auto resolve = [&](QStringList values) {
            for (qsizetype i = 0; i < values.size(); ++i)
                values[i] = values[i] == u"default" ? defaults[i] : values[i];
            return values;
        };
        const TF_Settings &window = program->settings();
        QStringList texts;
        for (const QLineEdit *edit :
             FindControls<QLineEdit>(window, {u"LEdit_PackPath"_qs, u"LEdit_UnpackPath"_qs, u"LEdit_CompareFolder"_qs}))
            texts.append(edit->text());
        QCOMPARE(texts, resolve(edits));
        QCOMPARE((QStringList{PackDir, UnpackDir, CompDir}), resolve(shared));
        // Loading must not create the file; only a save does.
        if (config.isEmpty())
            QVERIFY(!QFile::exists(program->configFile));
    }

    void languageLoaded_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("saved");
        // Taken from the same function as the program's own default, so the rows hold whichever
        // language it returns on the machine running them.
        const int fallback = GetDefaultLang();
        QTest::newRow("English") << QByteArray("UserLang=1") << 1 << QByteArray("UserLang=1");
        QTest::newRow("Russian") << QByteArray("UserLang=0") << 0 << QByteArray("UserLang=0");
        // The value is parsed as a number and written back in decimal, so 0x1 selects index 1 and
        // is saved as 1.
        QTest::newRow("hexadecimal") << QByteArray("UserLang=0x1") << 1 << QByteArray("UserLang=1");
        // A readable number outside the list doesn't fall back to the default language. It leaves
        // the combo box without a selection, index -1, and that is also what gets saved.
        QTest::newRow("out of range") << QByteArray("UserLang=2") << -1 << QByteArray("UserLang=-1");
        QTest::newRow("minus one") << QByteArray("UserLang=-1") << -1 << QByteArray("UserLang=-1");
        // Text that can't be read as a number is treated like a missing key and gives the default.
        QTest::newRow("not a number") << QByteArray("UserLang=en") << fallback
                                      << "UserLang=" + QByteArray::number(fallback);
        QTest::newRow("empty") << QByteArray("UserLang=") << fallback << "UserLang=" + QByteArray::number(fallback);
        QTest::newRow("missing") << QByteArray("Other=1") << fallback << "UserLang=" + QByteArray::number(fallback);
    }
    void languageLoaded()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, index);
        QFETCH(QByteArray, saved);
        test::RecordingPrompts prompts;
        const auto program = Start("[Settings]\r\n" + line + "\r\n");
        QVERIFY(program);
        QCOMPARE(FindControl<QComboBox>(program->settings(), u"CB_Lang"_qs)->currentIndex(), index);

        OpenSettings(*program);
        Click(FindControl<QPushButton>(program->settings(), u"Btn_OK"_qs));
        // The line feed in front and the line end behind tie the match to a whole line, so a
        // longer number such as 10 can't pass for 1.
        QVERIFY(ReadFile(program->configFile).contains("\n" + saved + "\r\n"));
    }

    void comparisonWarningEachTimeTheBoxGetsChecked()
    {
        test::RecordingPrompts prompts;
        const auto program = Start(std::nullopt);
        QVERIFY(program);
        OpenSettings(*program);
        QCheckBox *box = FindControl<QCheckBox>(program->settings(), u"Chb_CheckCRC"_qs);
        const QCheckBox *backup = FindControl<QCheckBox>(program->settings(), u"Chb_BackupFiles"_qs);
        // The warning shows the box's tool tip, read at the time of the click. Setting it here
        // gives the test a text it knows.
        box->setToolTip(QStringLiteral("Comparing takes longer."));
        // Starts as true so that a later false proves two things: the callback ran, and the backup
        // box was still disabled at that moment.
        bool backupEnabledDuringWarning = true;
        // Runs while the warning is up. The dependent controls are switched on only after the
        // message returns, and this captures their state before that.
        prompts.onMessage = [&] { backupEnabledDuringWarning = backup->isEnabled(); };

        Click(box);
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("Comparing takes longer.")});
        QVERIFY(!backupEnabledDuringWarning);
        QVERIFY(backup->isEnabled());
        QVERIFY(program->main->MenuItem0->isEnabled());

        // Unchecking gives no warning, so the count stays at 1 while the dependents are switched
        // off again.
        Click(box);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(!FindControl<QLineEdit>(program->settings(), u"LEdit_CompareFolder"_qs)->isEnabled());
        QVERIFY(!program->main->MenuItem0->isEnabled());

        // The space bar toggles the box too, which shows that the warning doesn't hang on a mouse
        // click. Checking it a second time warns again, hence two messages.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QCOMPARE(prompts.messages.size(), 2);
    }

    void otherBoxesSwitchTheirDependents()
    {
        test::RecordingPrompts prompts;
        const auto program = Start(std::nullopt);
        QVERIFY(program);
        OpenSettings(*program);
        const TF_Settings &window = program->settings();
        QCheckBox *userPath = FindControl<QCheckBox>(window, u"Chb_UserPath"_qs);
        QCheckBox *saveChoice = FindControl<QCheckBox>(window, u"Chb_SaveChoice"_qs);
        QCheckBox *autoUnpack = FindControl<QCheckBox>(window, u"Chb_AutoUnpack"_qs);
        const QList<QWidget *> pathControls = FindControls<QWidget>(
            window, {u"LEdit_PackPath"_qs, u"LEdit_UnpackPath"_qs, u"Btn_SelPackDir"_qs, u"Btn_SelUnpackDir"_qs});

        Click(userPath);
        // Indexes follow the name list above: 0 is the package edit and 3 the output button. The
        // other two are checked after the box is switched off.
        QVERIFY(pathControls[0]->isEnabled() && pathControls[3]->isEnabled());
        Click(saveChoice);
        // This click counts only because SaveChoice has just been turned on; a disabled box would
        // ignore it. Turning SaveChoice off next greys the box but leaves its mark.
        Click(autoUnpack);
        Click(saveChoice);
        QVERIFY(!autoUnpack->isEnabled());
        QVERIFY(autoUnpack->isChecked());
        Click(userPath);
        QVERIFY(!pathControls[1]->isEnabled() && !pathControls[2]->isEnabled());
        QCOMPARE(prompts.messages, QStringList());
    }

    // The main window reads the options when it acts: every click shows in them at once.
    void optionsFollowEveryClick_data()
    {
        QTest::addColumn<QString>("boxName");
        // Each row names a box and the member of ProgramOptions it must drive, so one test body
        // serves all of them.
        QTest::addColumn<BoolOption>("option");
        QTest::newRow("user path") << QStringLiteral("Chb_UserPath") << &ProgramOptions::userPath;
        QTest::newRow("auto tree") << QStringLiteral("Chb_AutoTree") << &ProgramOptions::autoTree;
        QTest::newRow("save choice") << QStringLiteral("Chb_SaveChoice") << &ProgramOptions::saveChoice;
        QTest::newRow("auto unpack") << QStringLiteral("Chb_AutoUnpack") << &ProgramOptions::autoUnpack;
        QTest::newRow("check CRC") << QStringLiteral("Chb_CheckCRC") << &ProgramOptions::checkCRC;
        QTest::newRow("backup files") << QStringLiteral("Chb_BackupFiles") << &ProgramOptions::backupFiles;
        QTest::newRow("open folder") << QStringLiteral("Chb_OpenFolder") << &ProgramOptions::openFolder;
    }
    void optionsFollowEveryClick()
    {
        QFETCH(QString, boxName);
        QFETCH(BoolOption, option);
        test::RecordingPrompts prompts;
        // The parents of the two dependent boxes are on, so that every box can be clicked.
        const auto program = Start("[Settings]\r\nSaveChoice=1\r\nCheckCRC=1\r\n");
        QVERIFY(program);
        OpenSettings(*program);
        QCheckBox *box = FindControl<QCheckBox>(program->settings(), boxName);
        QVERIFY(box->isEnabled());
        // Rows start from different values: SaveChoice and CheckCRC are on from the configuration
        // and the others are off. The test therefore compares with the value before the click
        // instead of a constant.
        const bool before = program->settings().Options().*option;

        Click(box);
        QCOMPARE(program->settings().Options().*option, !before);
        // A second click must bring the old value back, which a box that could only set its option
        // would fail.
        Click(box);
        QCOMPARE(program->settings().Options().*option, before);
    }

    void optionsHoldTheTypedPathsAndTheLanguage()
    {
        test::RecordingPrompts prompts;
        // UserPath and CheckCRC are both on because a disabled edit would take no keys.
        const auto program = Start("[Settings]\r\nUserLang=1\r\nUserPath=1\r\nCheckCRC=1\r\n"
                                   "PackDir=/p\r\nUnpackDir=/u\r\nCompDir=/c\r\n");
        QVERIFY(program);
        OpenSettings(*program);
        const TF_Settings &window = program->settings();
        QCOMPARE(program->settings().Options().language, 1);
        const QList<QLineEdit *> edits =
            FindControls<QLineEdit>(window, {u"LEdit_PackPath"_qs, u"LEdit_UnpackPath"_qs, u"LEdit_CompareFolder"_qs});
        for (QLineEdit *edit : edits) {
            edit->setFocus();
            // End puts the cursor behind the text, so the x is appended and /p becomes /px.
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClick(edit, 'x');
        }
        // Read after all three edits have changed, so a mix-up between the paths would show: each
        // keeps its own first letter.
        const ProgramOptions options = program->settings().Options();
        QCOMPARE(options.packPath, QStringLiteral("/px"));
        QCOMPARE(options.unpackPath, QStringLiteral("/ux"));
        QCOMPARE(options.compareFolder, QStringLiteral("/cx"));
    }

    void typingFollowedAtEachKey_data()
    {
        QTest::addColumn<QString>("editName");
        // Holds the address of the global variable, not its value, so the test reads what the
        // program has put there after each key.
        QTest::addColumn<QString *>("shared");
        QTest::newRow("packages") << QStringLiteral("LEdit_PackPath") << &PackDir;
        QTest::newRow("output") << QStringLiteral("LEdit_UnpackPath") << &UnpackDir;
        QTest::newRow("comparison") << QStringLiteral("LEdit_CompareFolder") << &CompDir;
    }
    void typingFollowedAtEachKey()
    {
        QFETCH(QString, editName);
        QFETCH(QString *, shared);
        test::RecordingPrompts prompts;
        // All three paths start as /a, so the same expected texts serve every row.
        const auto program =
            Start("[Settings]\r\nUserPath=1\r\nCheckCRC=1\r\nPackDir=/a\r\nUnpackDir=/a\r\nCompDir=/a\r\n");
        QVERIFY(program);
        OpenSettings(*program);
        QLineEdit *edit = FindControl<QLineEdit>(program->settings(), editName);
        QVERIFY(edit->isEnabled());

        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QString expected = QStringLiteral("/a");
        // The shared path has to follow without the edit losing focus or Enter being pressed: it
        // goes through /a/, /a/b and /a/bc. Backspace then takes it back to /a/b.
        for (const char key : {'/', 'b', 'c'}) {
            QTest::keyClick(edit, key);
            expected += QLatin1Char(key);
            QCOMPARE(*shared, expected);
        }
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(*shared, QStringLiteral("/a/b"));
    }

    void okWritesAFreshFileAndCloses()
    {
        test::RecordingPrompts prompts;
        const auto program = Start(std::nullopt);
        QVERIFY(program);
        QVERIFY(!QFile::exists(program->configFile));
        OpenSettings(*program);
        const TF_Settings &window = program->settings();
        // Has to come before the typing below, since the package edit is disabled until this box
        // is checked.
        Click(FindControl<QCheckBox>(window, u"Chb_UserPath"_qs));
        Click(FindControl<QCheckBox>(window, u"Chb_OpenFolder"_qs));
        QLineEdit *packPath = FindControl<QLineEdit>(window, u"LEdit_PackPath"_qs);
        packPath->setFocus();
        QTest::keyClick(packPath, Qt::Key_End);
        QTest::keyClicks(packPath, QStringLiteral("2"));

        Click(FindControl<QPushButton>(window, u"Btn_OK"_qs));
        QVERIFY(!program->settings().isVisible());
        const ProgramPaths &paths = program->paths;
        // Compares the whole file, which fixes the order of the keys, the CRLF line ends and the
        // UTF-8 paths. Boxes that are off are written as 0, not left out.
        const QByteArray expected = "[Settings]\r\nUserLang=" + QByteArray::number(GetDefaultLang())
                                    + "\r\nPackDir=" + paths.DefaultPackDir.toUtf8() + "2\r\nUnpackDir="
                                    + paths.DefaultUnpackDir.toUtf8() + "\r\nCompDir=" + paths.DefaultCompDir.toUtf8()
                                    + "\r\nUserPath=1\r\nSaveChoice=0\r\nCheckCRC=0\r\nAutoTree=0\r\nAutoUnpack=0"
                                      "\r\nOpenFolder=1\r\nBackupFiles=0\r\n";
        QCOMPARE(ReadFile(program->configFile), expected);
        QCOMPARE(prompts.errors, QStringList());
    }

    void okKeepsWhatItDoesNotKnow()
    {
        test::RecordingPrompts prompts;
        // The same key in another section, a comment, an unknown key, lower-case names and plain
        // line feeds are all things that a save must leave alone.
        const auto program = Start("; by hand\n[Other]\nPackDir=/other\n\n[settings]\npackdir=/p\nUnknown=7\n");
        QVERIFY(program);
        OpenSettings(*program);
        Click(FindControl<QPushButton>(program->settings(), u"Btn_OK"_qs));
        const ProgramPaths &paths = program->paths;
        // Existing lines keep their spelling and line feeds, and packdir is recognised in lower
        // case, so no second PackDir appears. Keys that were missing are added at the end of the
        // section with CRLF, even though the rest of the file uses line feeds.
        const QByteArray expected = "; by hand\n[Other]\nPackDir=/other\n\n[settings]\npackdir=/p\nUnknown=7\n"
                                    "UserLang="
                                    + QByteArray::number(GetDefaultLang()) + "\r\nUnpackDir="
                                    + paths.DefaultUnpackDir.toUtf8() + "\r\nCompDir=" + paths.DefaultCompDir.toUtf8()
                                    + "\r\nUserPath=0\r\nSaveChoice=0\r\nCheckCRC=0\r\nAutoTree=0\r\nAutoUnpack=0"
                                      "\r\nOpenFolder=0\r\nBackupFiles=0\r\n";
        QCOMPARE(ReadFile(program->configFile), expected);
    }

    void closeBoxWritesNothing()
    {
        test::RecordingPrompts prompts;
        const auto program = Start(std::nullopt);
        QVERIFY(program);
        OpenSettings(*program);
        const TF_Settings &window = program->settings();
        Click(FindControl<QCheckBox>(window, u"Chb_UserPath"_qs));
        QLineEdit *packPath = FindControl<QLineEdit>(window, u"LEdit_PackPath"_qs);
        packPath->setFocus();
        QTest::keyClick(packPath, Qt::Key_End);
        QTest::keyClicks(packPath, QStringLiteral("x"));

        // Stands for the close box of the title bar: close sends the same close event and returns
        // true when the window accepts it.
        QVERIFY(program->settings().close());
        QVERIFY(!program->settings().isVisible());
        QVERIFY(!QFile::exists(program->configFile));
        // The changes stay in effect for the rest of the run.
        QVERIFY(FindControl<QCheckBox>(window, u"Chb_UserPath"_qs)->isChecked());
        // Only the file is spared: the shared path still holds the typed x.
        QCOMPARE(PackDir, packPath->text());
        QVERIFY(PackDir.endsWith(u'x'));
    }

    void failedSaveKeepsTheWindowOpen()
    {
        test::RecordingPrompts prompts;
        // The tests run as root, for whom a read-only folder is still writable; a folder in
        // the configuration file's place can't be replaced by a file whoever runs.
        auto program = std::make_unique<Program>();
        // Start can only write a configuration file, not a folder, so its steps are repeated by
        // hand. The folder has to exist before FormCreate, which must cope with a configuration it
        // can't read.
        QVERIFY(QDir().mkdir(program->configFile));
        QVERIFY(WriteFile(program->paths.UnpackerExe, {}));
        program->main = std::make_unique<TF_Main>(program->executable);
        QVERIFY(program->main->FormCreate());
        OpenSettings(*program);

        Click(FindControl<QPushButton>(program->settings(), u"Btn_OK"_qs));
        QCOMPARE(prompts.errors, QStringList{QStringLiteral("Unable to write to ") + program->paths.ConfigFile + u'.'});
        QVERIFY(program->settings().isVisible());

        // Removes the obstacle so that a retry from the same open window can succeed. QDir removes
        // only an empty folder, so this also shows that the failed save left nothing inside.
        QVERIFY(QDir().rmdir(program->configFile));
        Click(FindControl<QPushButton>(program->settings(), u"Btn_OK"_qs));
        // Still the one error from the first attempt; the second save adds none.
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY(!program->settings().isVisible());
        QVERIFY(ReadFile(program->configFile).startsWith("[Settings]\r\n"));
    }

    void folderButtons_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("editName");
        QTest::addColumn<QString *>("shared");
        // Tells whether the dialog may offer to create a folder. That is refused for the packages
        // folder and allowed for the other two.
        QTest::addColumn<bool>("newFolder");
        QTest::newRow("packages") << QStringLiteral("Btn_SelPackDir") << QStringLiteral("LEdit_PackPath") << &PackDir
                                  << false;
        QTest::newRow("output") << QStringLiteral("Btn_SelUnpackDir") << QStringLiteral("LEdit_UnpackPath")
                                << &UnpackDir << true;
        QTest::newRow("comparison") << QStringLiteral("Btn_SelCompDir") << QStringLiteral("LEdit_CompareFolder")
                                    << &CompDir << true;
    }
    void folderButtons()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, editName);
        QFETCH(QString *, shared);
        QFETCH(bool, newFolder);
        test::RecordingPrompts prompts;
        const auto program =
            Start("[Settings]\r\nUserPath=1\r\nCheckCRC=1\r\nPackDir=/a\r\nUnpackDir=/a\r\nCompDir=/a\r\n");
        QVERIFY(program);
        OpenSettings(*program);
        QPushButton *button = FindControl<QPushButton>(program->settings(), buttonName);
        QLineEdit *edit = FindControl<QLineEdit>(program->settings(), editName);
        // Changed after the settings window was opened, so the test fails if the dialog's caption
        // was stored earlier instead of being read at the click.
        program->main->setWindowTitle(QStringLiteral("Caption at the click"));

        // No answer is queued yet, which counts as a cancel. PickFolder may empty its path
        // argument in that case, as the rows of the next test show, but the edit and the shared
        // path must keep /a.
        Click(button); // cancelled
        QCOMPARE(edit->text(), QStringLiteral("/a"));
        QCOMPARE(*shared, QStringLiteral("/a"));

        prompts.folderAnswers = QStringList{QStringLiteral("/chosen")};
        Click(button);
        QCOMPARE(edit->text(), QStringLiteral("/chosen"));
        QCOMPARE(*shared, QStringLiteral("/chosen"));
        // Two equal entries, one for each click: the cancelled dialog was asked for in the same
        // way as the answered one.
        QCOMPARE(prompts.askedCaptions, QStringList(2, QStringLiteral("Caption at the click")));
        QCOMPARE(prompts.newFolderAllowed, QList<bool>(2, newFolder));
    }

    void pickFolderStartsOnlyInAnExistingDirectory_data()
    {
        // The columns give the path on entry, the dialog's answer, the expected return value, the
        // folder the dialog must open in and the path left afterwards.
        QTest::addColumn<QString>("entry"); // relative to a temporary folder; "" stays empty
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("startFolder");
        QTest::addColumn<QString>("result");
        QTest::newRow("existing folder, cancelled")
            << QStringLiteral("dir") << QString() << false << QStringLiteral("dir") << QStringLiteral("dir");
#ifndef Q_OS_WIN // Qt's links are shortcut files on Windows
        QTest::newRow("link to a folder")
            << QStringLiteral("link") << QString() << false << QStringLiteral("link") << QStringLiteral("link");
#endif
        // A path that isn't an existing folder is dropped even when the user cancels: the dialog
        // starts in root and the path comes back empty.
        QTest::newRow("missing folder emptied")
            << QStringLiteral("missing") << QString() << false << QStringLiteral("root") << QString();
        QTest::newRow("a file emptied") << QStringLiteral("file") << QString() << false << QStringLiteral("root")
                                        << QString();
        QTest::newRow("nothing on entry") << QString() << QString() << false << QStringLiteral("root") << QString();
        // The bad entry affects only where the dialog starts; the chosen folder replaces it.
        QTest::newRow("chosen") << QStringLiteral("missing") << QStringLiteral("/chosen") << true
                                << QStringLiteral("root") << QStringLiteral("/chosen");
    }
    void pickFolderStartsOnlyInAnExistingDirectory()
    {
        QFETCH(QString, entry);
        QFETCH(QString, answer);
        QFETCH(bool, chosen);
        QFETCH(QString, startFolder);
        QFETCH(QString, result);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dir")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("dir")), dir.filePath(QStringLiteral("link"))));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("file")), "x"));
        // Puts the names from the rows under this run's temporary folder: dir becomes a path
        // inside it. Empty strings and absolute paths such as /chosen pass unchanged.
        const auto inDir = [&](const QString &name) {
            return name.isEmpty() || name.startsWith(u'/') ? name : dir.filePath(name);
        };
        StartFolderPrompts prompts;
        prompts.answer = answer;

        // Passed by reference below: it carries the entry in and the result out, so it is compared
        // again after the call.
        QString path = inDir(entry);
        QCOMPARE(PickFolder(nullptr, QStringLiteral("Title"), inDir(QStringLiteral("root")), path, true), chosen);
        QCOMPARE(path, inDir(result));
        // A list of exactly one entry also shows that the dialog was opened once.
        QCOMPARE(prompts.startFolders, QStringList{inDir(startFolder)});
    }

    void checkBoxKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // The key is the widget's name without its prefix, so renaming a check box also renames
        // its entry in the configuration file.
        QTest::newRow("prefix") << QStringLiteral("Chb_CheckCRC") << QStringLiteral("CheckCRC");
        // The prefix is found whatever its case, and the rest of the name keeps its own.
        QTest::newRow("other case") << QStringLiteral("chB_AutoTree") << QStringLiteral("AutoTree");
        QTest::newRow("first occurrence only") << QStringLiteral("Chb_Chb_X") << QStringLiteral("Chb_X");
        // The text is cut out wherever it first occurs, not only at the start, so MyChb_X gives
        // MyX. Only one occurrence goes, which is why the row above still holds a Chb_.
        QTest::newRow("inside the name") << QStringLiteral("MyChb_X") << QStringLiteral("MyX");
        QTest::newRow("no prefix") << QStringLiteral("Backup") << QStringLiteral("Backup");
    }
    void checkBoxKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(CheckBoxKey(name), key);
    }
};

// Supplies main with the application object that widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
