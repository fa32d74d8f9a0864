#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "desktop.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/changes_window.h"
#include "gui/content_tree_view.h"
#include "gui/window_font.h"
#include "gui/window_look.h"
#include "main_window_fixture.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// What a window that opened over the others showed, and whether a click answered it.
struct OpenedWindow {
    bool seen = false;
    QString title;
    QList<WId> stacking;
    WId id = 0;
    bool answeredByMouse = false;
};

// The button a person clicks to answer a window of the program.
QPushButton *AnswerButton(QWidget *window)
{
    if (auto *settings = qobject_cast<TF_Settings *>(window))
        return FindControl<QPushButton>(*settings, u"Btn_OK"_qs);
    if (auto *box = qobject_cast<QMessageBox *>(window))
        return qobject_cast<QPushButton *>(box->buttons().constFirst());
    auto *buttons = window->findChild<QDialogButtonBox *>();
    return buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
}

// The pointer input the program has handled while it lives: where the pointer moved to and
// where a button was let go, on the screen.
class InputWatch final : public QObject {
public:
    InputWatch() { qApp->installEventFilter(this); }
    ~InputWatch() override { qApp->removeEventFilter(this); }

    bool MovedTo(QPoint global) const { return movedTo_.contains(global); }
    bool ReleasedAt(QPoint global) const { return releasedAt_.contains(global); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            movedTo_.append(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        else if (event->type() == QEvent::MouseButtonRelease)
            releasedAt_.append(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return false;
    }

private:
    QList<QPoint> movedTo_;
    QList<QPoint> releasedAt_;
};

// The text of the hint on the screen; empty when none is shown.
QString ShownHint()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *tip = qobject_cast<QLabel *>(top); tip && tip->inherits("QTipLabel") && tip->isVisible())
            return tip->text();
    }
    return {};
}

} // namespace

// The real windows on an X server with a window manager: titles, stacking order, mouse,
// keyboard and clipboard as a person meets them.
class TestDesktopWindows : public QObject, public MainWindowFixture {
    Q_OBJECT

    TF_Main &StartInEnglish(const QByteArray &extraSettings = {})
    {
        ProgramFolder::WriteFile(ProgramPaths::ForExecutable(folder->Executable()).ConfigFile,
                                 "[Settings]\r\nUserLang=1\r\n" + extraSettings);
        TF_Main &main = Start();
        if (!QTest::qWaitForWindowExposed(&main))
            qFatal("the main window was not shown");
        main.activateWindow();
        (void)QTest::qWaitForWindowActive(&main); // the window manager may keep the focus elsewhere
        return main;
    }

    // Waits until the window manager has the window where the program puts it: in the
    // stacking order, its client area on the screen where the widget says.
    static bool Placed(const QWidget *window)
    {
        return QTest::qWaitFor(
            [window] {
                return Desktop::Stacking().contains(window->winId())
                       && Desktop::Position(window->winId()) == window->geometry().topLeft();
            },
            5000);
    }

    // Waits for a new window of type T to open, from inside whatever event loop shows it, and
    // looks at it as a person would: title, place in the stacking order, a click on its button.
    template <typename T>
    static void WhenOpened(OpenedWindow &opened)
    {
        auto *poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &opened] {
            T *window = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<T *>(top); candidate && candidate->isVisible())
                    window = candidate;
            }
            if (!window || !window->windowHandle() || !window->windowHandle()->isExposed())
                return;
            poll->stop();
            poll->deleteLater();
            // What the window manager failed to do shows in the stacking and the click below.
            (void)Placed(window);
            opened.seen = true;
            opened.id = window->winId();
            opened.title = Desktop::Title(opened.id);
            opened.stacking = Desktop::Stacking();
            if (QPushButton *button = AnswerButton(window))
                Desktop::Click(Desktop::CentreOf(button));
            opened.answeredByMouse = QTest::qWaitFor([window] { return !window->isVisible(); }, 1500);
            if (!opened.answeredByMouse)
                window->close(); // so that the test goes on
        });
        poll->start();
    }

    // The pointer pressed at `from`, moved by `by` in small steps with the button held,
    // released; returns once the program has handled the release and the window manager has
    // `window` where the program put it.
    static void Drag(const QWidget *window, QPoint from, QPoint by, int button)
    {
        InputWatch watch;
        QStringList actions = Desktop::At(from) + QStringList{u"mousedown"_qs, QString::number(button)};
        for (int step = 1; step <= 4; ++step) {
            actions += u"sleep"_qs;
            actions += u"0.02"_qs;
            actions += Desktop::At(from + by * step / 4);
        }
        actions += {u"sleep"_qs, u"0.02"_qs, u"mouseup"_qs, QString::number(button)};
        Desktop::Input(actions);
        QVERIFY2(QTest::qWaitFor([&] { return watch.ReleasedAt(from + by); }, 2000), "the release was not handled");
        QVERIFY(Placed(window));
    }

    // The pointer moves without a button to another point of the window and back; the window
    // stays where it is.
    static void StaysWhenThePointerMoves(const QWidget *window)
    {
        const QPoint before = window->pos();
        const QPoint pointer = QCursor::pos();
        // Over the window, where the program gets the motion, and well away from the pointer.
        const QList<QPoint> steps{{60, 45}, {-60, -45}, {60, -45}, {-60, 45}};
        const auto over = std::find_if(steps.begin(), steps.end(),
                                       [&](QPoint step) { return window->geometry().contains(pointer + step); });
        const QPoint to = pointer + (over != steps.end() ? *over : steps.front());
        InputWatch watch;
        Desktop::Input(Desktop::At(to));
        QVERIFY2(QTest::qWaitFor([&] { return watch.MovedTo(to); }, 2000), "the motion was not handled");
        QVERIFY2(window->pos() == before, "the window stays attached to the pointer");
        Desktop::Input(Desktop::At(pointer));
    }

    void ShowNewFiles(TF_Main &main)
    {
        main.F_Details->ShowEntries({u"\\res\\gui\\a.png"_qs, u"\\res\\gui\\b.png"_qs});
        QVERIFY(QTest::qWaitForWindowExposed(main.F_Details));
        // Over the middle of the main window, where dialogs open, but not over its buttons.
        main.F_Details->move(main.pos() + QPoint(100, -30));
        QVERIFY(Placed(main.F_Details));
    }

    // A click on a row, `aside` pixels right of its centre.
    void ClickRow(QAbstractItemView *list, int row, const QString &modifier = {}, int aside = 0)
    {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint at = list->viewport()->mapToGlobal(rect.center() + QPoint(aside, 0));
        QStringList actions = Desktop::At(at);
        if (!modifier.isEmpty())
            actions += {u"keydown"_qs, modifier};
        actions += Desktop::ClickActions(1);
        if (!modifier.isEmpty())
            actions += {u"keyup"_qs, modifier};
        Desktop::Input(actions);
    }

private Q_SLOTS:
    void initTestCase()
    {
        IdentifyProgram();
        UseProgramFontEverywhere();
        // The main window is closed by some cases; the test goes on.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        SetUp();
        prompts.reset(); // the real dialogs
    }
    void cleanup()
    {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        TearDown();
    }

    // Every window that asks something opens above every window of the program, the topmost
    // new files window included, reads its caption in its title bar, and takes a click.
    void dialogsOpenAboveTheNewFilesWindow_data()
    {
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("title");
        QTest::newRow("message box") << u"message"_qs << u"ZELQ UNPACKER GUI"_qs;
        QTest::newRow("input box of +") << u"input"_qs << u"Manual add user's file or path"_qs;
        QTest::newRow("settings window") << u"settings"_qs << u"Settings"_qs;
        QTest::newRow("folder dialog") << u"folder"_qs << u"ZELQ UNPACKER GUI v.1.0.4.40 by Morvane"_qs;
    }
    void dialogsOpenAboveTheNewFilesWindow()
    {
        QFETCH(QString, opens);
        QFETCH(QString, title);
        TF_Main &main = StartInEnglish("UserPath=1\r\n");
        ShowNewFiles(main);

        OpenedWindow opened;
        if (opens == u"message") {
            // Unpack with a packages folder that is not there: "... path not found".
            SetEntries({u"res\\*.*"_qs});
            FindControl<QLineEdit>(*main.F_Settings, u"LEdit_PackPath"_qs)->setText(folder->File(u"missing"_qs));
            WhenOpened<QMessageBox>(opened);
            Desktop::Click(Desktop::CentreOf(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)));
        } else if (opens == u"input") {
            WhenOpened<QInputDialog>(opened);
            Desktop::Click(Desktop::CentreOf(FindControl<QPushButton>(main, u"Btn_AddUserPath"_qs)));
        } else if (opens == u"settings") {
            WhenOpened<TF_Settings>(opened);
            Desktop::Click(Desktop::CentreOf(FindControl<QPushButton>(main, u"Btn_Settings"_qs)));
        } else {
            Desktop::Click(Desktop::CentreOf(FindControl<QPushButton>(main, u"Btn_Settings"_qs)));
            QVERIFY(QTest::qWaitForWindowExposed(main.F_Settings));
            WhenOpened<QFileDialog>(opened);
            Desktop::Click(Desktop::CentreOf(FindControl<QPushButton>(*main.F_Settings, u"Btn_SelUnpackDir"_qs)));
        }
        QVERIFY(QTest::qWaitFor([&opened] { return opened.seen; }, 5000));

        QCOMPARE(opened.title, title);
        const qsizetype place = opened.stacking.indexOf(opened.id);
        QVERIFY2(place >= 0, "not a managed window");
        QVERIFY2(place > opened.stacking.indexOf(main.F_Details->winId()), "under the new files window");
        QVERIFY2(place > opened.stacking.indexOf(main.winId()), "under the main window");
        QVERIFY2(opened.answeredByMouse, "a click on its button did not answer it");
        if (main.F_Settings->isVisible())
            main.F_Settings->close();
    }

    // The main window opens in the middle of the desktop's work area with the frame the window
    // manager gave it, title bar included, and stays there.
    void mainWindowOpensCentredWithItsFrame()
    {
        const QRect area = Desktop::WorkArea();
        QVERIFY2(area.isValid(), "the window manager announces no work area");
        TF_Main &main = StartInEnglish();
        QRect frame;
        const auto centred = [&] {
            const std::optional<QMargins> extents = Desktop::FrameExtents(main.winId());
            const std::optional<QPoint> client = Desktop::Position(main.winId());
            if (!extents || !client || extents->isNull())
                return false;
            frame = QRect(*client, main.size()).marginsAdded(*extents);
            const QPoint off = frame.center() - area.center();
            return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
        };
        const auto where = [&] {
            return QStringLiteral("frame %1,%2 %3x%4 in the work area %5,%6 %7x%8")
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height())
                .arg(area.x())
                .arg(area.y())
                .arg(area.width())
                .arg(area.height());
        };
        QVERIFY2(QTest::qWaitFor(centred, 5000), qPrintable(where()));
        QVERIFY(Placed(&main));
        QVERIFY2(centred(), qPrintable(where()));
    }

    // A name wider than the tree: the keyboard opens each folder, the horizontal scroll bar
    // appears, the pointer resting on the cut name shows it whole in its hint, and clicks on the
    // scroll bar bring the name's end into view.
    void treeScrollsToTheEndOfALongNameAndHintsIt()
    {
        const QString longName = u"a_file_name_much_wider_than_the_tree_"_qs.repeated(5) + u"end.png"_qs;
        TF_Main &main = StartInEnglish();
        LoadListing({u"gui/a.png"_qs, u"gui/"_qs + longName});
        auto *tree = FindControl<ContentTreeView>(main, u"VT"_qs);
        // "res", then "gui", its first child.
        for (QModelIndex folder = tree->model()->index(0, 0); folder.isValid();
             folder = folder.model()->index(0, 0, folder)) {
            if (!tree->model()->hasChildren(folder))
                break;
            // A click makes it current and the Right key opens it: a double-click on a busy
            // machine may arrive as two single clicks.
            Desktop::Click(tree->viewport()->mapToGlobal(tree->visualRect(folder).center()));
            QTRY_COMPARE(tree->currentIndex(), folder);
            Desktop::Keys(u"Right"_qs);
            QTRY_VERIFY(tree->isExpanded(folder));
        }
        const QModelIndex name = tree->Model()->IndexOf(FindNode(longName));
        QScrollBar *bar = tree->horizontalScrollBar();
        QTRY_VERIFY2(bar->isVisible() && bar->maximum() > 0, "no horizontal scroll bar for the long name");

        const QRect row = tree->visualRect(name);
        Desktop::Input(Desktop::At(tree->viewport()->mapToGlobal(QPoint(row.left() + 20, row.center().y()))));
        QTRY_COMPARE_WITH_TIMEOUT(ShownHint(), longName, 5000);

        // Clicks on the bar's right end page towards the end of the range.
        const QPoint pageRight = bar->mapToGlobal(QPoint(bar->width() - bar->height() - 4, bar->height() / 2));
        for (int page = 0; page < 20 && bar->value() < bar->maximum(); ++page) {
            const int before = bar->value();
            Desktop::Click(pageRight);
            QTRY_VERIFY(bar->value() > before);
        }
        QCOMPARE(bar->value(), bar->maximum());
        const int end = tree->visualRect(name).left() + tree->sizeHintForIndex(name).width();
        QVERIFY2(end <= tree->viewport()->width() && end > tree->viewport()->width() / 2,
                 qPrintable(QStringLiteral("the name ends at %1 px of %2").arg(end).arg(tree->viewport()->width())));
    }

    void titleBarsReadTheCaptions()
    {
        TF_Main &main = StartInEnglish();
        QCOMPARE(Desktop::Title(main.winId()), u"ZELQ UNPACKER GUI v.1.0.4.40 by Morvane"_qs);
        ShowNewFiles(main);
        QCOMPARE(Desktop::Title(main.F_Details->winId()), u"List of new files"_qs);
    }

    // The "what changed" window reads its caption in its title bar, opens over the main window
    // and puts its report on the desktop's clipboard.
    void whatChangedWindowCopiesToTheClipboard()
    {
        TF_Main &main = StartInEnglish();
        SnapshotDifference difference;
        difference.files = {{FileChange::Changed, 25, u"gui/b.png"_qs},
                            {FileChange::Removed, 40, u"sounds/old.wav"_qs}};
        main.F_Changes->SetDifference(difference, QDateTime());
        main.F_Changes->ShowWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main.F_Changes));
        QVERIFY(Placed(main.F_Changes));
        QCOMPARE(Desktop::Title(main.F_Changes->winId()), u"What changed in the packages"_qs);
        const QList<WId> stacking = Desktop::Stacking();
        QVERIFY(stacking.indexOf(main.F_Changes->winId()) > stacking.indexOf(main.winId()));

        Desktop::SetClipboardText(u"from elsewhere"_qs);
        Desktop::Click(Desktop::CentreOf(main.F_Changes->findChild<QPushButton *>(u"Btn_Copy"_qs)));
        QCOMPARE(Desktop::ClipboardText(), u"New: 0, changed: 1, removed: 1\r\n"
                                           u"changed\t25\tres\\gui\\b.png\r\n"
                                           u"removed\t40\tres\\sounds\\old.wav\r\n"_qs);
    }

    void newFilesWindowStaysOnTop()
    {
        TF_Main &main = StartInEnglish();
        ShowNewFiles(main);
        // A click on the main window raises it, but not above the new files window.
        Desktop::Click(main.mapToGlobal(QPoint(640, 12)));
        const QList<WId> stacking = Desktop::Stacking();
        QVERIFY(stacking.indexOf(main.F_Details->winId()) > stacking.indexOf(main.winId()));
    }

    // Where a press with which button may move the main window, and where it must not.
    void windowMovesOnlyFromItsSurfaces_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("clickFirst");
        QTest::newRow("background, left") << u"background"_qs << 1 << true << false;
        QTest::newRow("background, right") << u"background"_qs << 3 << true << false;
        QTest::newRow("background, second press of a double-click") << u"background"_qs << 1 << true << true;
        QTest::newRow("heading label") << u"L_ContentTree"_qs << 1 << true << false;
        QTest::newRow("search label") << u"L_Search"_qs << 1 << true << false;
        QTest::newRow("button, right") << u"Btn_GetContents"_qs << 3 << false << false;
        QTest::newRow("disabled button, left") << u"Btn_Unpack"_qs << 1 << false << false;
        QTest::newRow("disabled button, right") << u"Btn_AddToList"_qs << 3 << false << false;
    }
    void windowMovesOnlyFromItsSurfaces()
    {
        QFETCH(QString, surface);
        QFETCH(int, button);
        QFETCH(bool, moves);
        QFETCH(bool, clickFirst);
        TF_Main &main = StartInEnglish();
        QPoint from = main.mapToGlobal(QPoint(640, 12));
        if (surface == u"background") {
            QVERIFY(!main.childAt(QPoint(640, 12)));
        } else {
            from = Desktop::CentreOf(FindControl<QWidget>(main, surface));
        }
        if (clickFirst)
            Desktop::Click(from, button);
        const QPoint before = main.pos();
        const QPoint by(40, 30);
        Drag(&main, from, by, button);
        QCOMPARE(main.pos(), moves ? before + by : before);
        StaysWhenThePointerMoves(&main);
    }

    // The settings window moves by its bare surface, with either button, not by its controls.
    void settingsWindowMovesFromItsSurface_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("onButton");
        QTest::newRow("surface, left") << 1 << false;
        QTest::newRow("surface, right") << 3 << false;
        QTest::newRow("OK, right") << 3 << true;
    }
    void settingsWindowMovesFromItsSurface()
    {
        QFETCH(int, button);
        QFETCH(bool, onButton);
        TF_Main &main = StartInEnglish();
        Desktop::Click(Desktop::CentreOf(FindControl<QPushButton>(main, u"Btn_Settings"_qs)));
        TF_Settings *settings = main.F_Settings;
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QVERIFY(Placed(settings));
        const QPoint bare(250, 12);
        QVERIFY(!settings->childAt(bare));
        const QPoint before = settings->pos();
        const QPoint by(40, 30);
        const QPoint pressAt = onButton ? Desktop::CentreOf(FindControl<QPushButton>(*settings, u"Btn_OK"_qs))
                                        : settings->mapToGlobal(bare);
        Drag(settings, pressAt, by, button);
        QCOMPARE(settings->pos(), onButton ? before : before + by);
        StaysWhenThePointerMoves(settings);
        settings->close();
    }

    void clickWithoutMotionLeavesTheWindowAlone_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << 1;
        QTest::newRow("right") << 3;
    }
    void clickWithoutMotionLeavesTheWindowAlone()
    {
        QFETCH(int, button);
        TF_Main &main = StartInEnglish();
        const QPoint before = main.pos();
        Desktop::Click(main.mapToGlobal(QPoint(640, 12)), button);
        StaysWhenThePointerMoves(&main);
        QCOMPARE(main.pos(), before);
    }

    void rightPressOnUnpackOpensItsMenu()
    {
        TF_Main &main = StartInEnglish();
        SetEntries({u"res\\*.*"_qs});
        const QPoint before = main.pos();
        Desktop::Click(Desktop::CentreOf(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)), 3);
        QVERIFY(QTest::qWaitFor([&main] { return main.PopupMenu1->isVisible(); }, 2000));
        Desktop::Keys(u"Escape"_qs);
        QVERIFY(QTest::qWaitFor([&main] { return !main.PopupMenu1->isVisible(); }, 2000));
        QCOMPARE(main.pos(), before);
        StaysWhenThePointerMoves(&main);
    }

    // Ctrl+C puts exactly the selected entries on the clipboard, each followed by CR, also
    // when the current entry is another; with nothing selected the clipboard stays as it was.
    void copyPutsTheSelection_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("unselectLast");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("unpack list") << u"unpack"_qs << false << u"res\\a\rres\\c\r"_qs;
        QTest::newRow("unpack list, nothing selected") << u"unpack"_qs << true << u"from elsewhere"_qs;
        QTest::newRow("new files list") << u"details"_qs << false << u"\\res\\a\r\\res\\c\r"_qs;
        QTest::newRow("new files list, nothing selected") << u"details"_qs << true << u"from elsewhere"_qs;
    }
    void copyPutsTheSelection()
    {
        QFETCH(QString, list);
        QFETCH(bool, unselectLast);
        QFETCH(QString, clipboard);
        TF_Main &main = StartInEnglish();
        QListView *view = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs);
        if (list == u"unpack") {
            SetEntries({u"res\\a"_qs, u"res\\b"_qs, u"res\\c"_qs});
        } else {
            main.F_Details->ShowEntries({u"\\res\\a"_qs, u"\\res\\b"_qs, u"\\res\\c"_qs});
            QVERIFY(QTest::qWaitForWindowActive(main.F_Details));
            QVERIFY(Placed(main.F_Details));
            view = FindControl<QListWidget>(*main.F_Details, u"LB_Details"_qs);
        }
        Desktop::SetClipboardText(u"from elsewhere"_qs);
        ClickRow(view, 0);
        if (unselectLast) // two clicks, not a double-click: too far apart for one
            ClickRow(view, 0, u"ctrl"_qs, QGuiApplication::styleHints()->mouseDoubleClickDistance() + 10);
        else
            ClickRow(view, 2, u"ctrl"_qs);
        QCOMPARE(view->currentIndex().row(), unselectLast ? 0 : 2);
        Desktop::Keys(u"ctrl+c"_qs);
        QCOMPARE(Desktop::ClipboardText(), clipboard);
    }

    // Text from another program is cut into entries at CR LF, CR and LF alike.
    void pasteCutsAtEveryLineBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("LF") << u"res\\b\nres\\a\n"_qs;
        QTest::newRow("CR LF") << u"res\\b\r\nres\\a\r\n"_qs;
        QTest::newRow("CR") << u"res\\b\rres\\a"_qs;
        QTest::newRow("mixed, empty lines") << u"res\\b\n\n\r\nres\\a\r"_qs;
    }
    void pasteCutsAtEveryLineBreak()
    {
        QFETCH(QString, text);
        TF_Main &main = StartInEnglish();
        Desktop::SetClipboardText(text);
        Desktop::Click(Desktop::CentreOf(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)));
        Desktop::Keys(u"ctrl+v"_qs);
        QVERIFY(QTest::qWaitFor([this] { return !Entries().isEmpty(); }, 2000));
        QCOMPARE(Entries(), (QStringList{u"res\\a"_qs, u"res\\b"_qs}));
        QVERIFY(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->isEnabled());
    }

    // Ctrl+X cuts in the search box; elsewhere it ends the program.
    void ctrlXCutsInTheSearchBox()
    {
        TF_Main &main = StartInEnglish();
        LoadListing({u"gui/a.png"_qs, u"gui/b.png"_qs});
        ClickRow(FindControl<ContentTreeView>(main, u"VT"_qs), 0);
        QVERIFY(FindControl<QLineEdit>(main, u"LEdit_Search"_qs)->isEnabled());
        Desktop::Click(Desktop::CentreOf(FindControl<QLineEdit>(main, u"LEdit_Search"_qs)));
        Desktop::Input({u"type"_qs, u"gui"_qs});
        QCOMPARE(FindControl<QLineEdit>(main, u"LEdit_Search"_qs)->text(), u"gui"_qs);
        Desktop::Keys(u"ctrl+a"_qs);
        Desktop::Keys(u"ctrl+x"_qs);
        QVERIFY2(main.isVisible(), "Ctrl+X in the search box ended the program");
        QCOMPARE(FindControl<QLineEdit>(main, u"LEdit_Search"_qs)->text(), QString());
        QCOMPARE(Desktop::ClipboardText(), u"gui"_qs);

        ClickRow(FindControl<ContentTreeView>(main, u"VT"_qs), 0);
        Desktop::Keys(u"ctrl+x"_qs);
        QVERIFY(QTest::qWaitFor([&main] { return !main.isVisible(); }, 2000));
    }

    // One key press starts one job, whichever control had the focus: busy mode disables that
    // control and the focus moves on, and the key must not act again on its way.
    void oneKeyPressStartsOneJob_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("runs"); // the unpacker's first argument in each run
        QTest::newRow("Ctrl+U after a click on an entry")
            << u"LB_Unpack"_qs << u"ctrl+u"_qs << QStringList{u"-x"_qs, u"-x"_qs}; // one per filter
        QTest::newRow("Ctrl+S after a click in the tree")
            << u"VT"_qs << u"ctrl+s"_qs
            << QStringList{u"-l"_qs}; // the unpacker gave no long listing at the load before: not asked again
    }
    void oneKeyPressStartsOneJob()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, keys);
        QFETCH(QStringList, runs);
        TF_Main &main = StartInEnglish();
        LoadListing({u"gui/a.png"_qs, u"gui/b.png"_qs});
        SetEntries({u"res\\gui\\a.png"_qs, u"res\\gui\\b.png"_qs});
        services->onRun = [](const RecordingServices::Run &run) -> std::optional<QString> {
            if (!run.outputFile.isEmpty())
                ProgramFolder::WriteFile(run.outputFile, "gui/a.png\r\ngui/b.png\r\n");
            return std::nullopt;
        };

        ClickRow(FindControl<QAbstractItemView>(main, clicked), 0);
        Desktop::Keys(keys);

        QTRY_VERIFY(!services->runs.isEmpty() && !Busy);
        QStringList started;
        for (const RecordingServices::Run &run : services->runs)
            started.append(run.arguments.value(0));
        QCOMPARE(started, runs);
    }
};

QTEST_MAIN(TestDesktopWindows)
#include "tst_desktop_windows.moc"
