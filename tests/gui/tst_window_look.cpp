// How the windows look: the program's font, room for every text in both languages, Qt's own
// dialogs in the interface language and at useful sizes, the path boxes and the progress line.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "core/text/interface_texts.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/changes_window.h"
#include "gui/user_prompts.h"
#include "gui/window_font.h"
#include "gui/window_look.h"
#include "main_window_fixture.h"
#include "under_wine.h"
#include "window_doubles.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// The room a control gives its text, and the lines of text it must hold there.
struct TextRoom {
    QRect rect;
    QStringList lines;
};

TextRoom RoomOf(QLabel *label)
{
    const int margin = label->margin();
    return {label->contentsRect().adjusted(margin, 0, -margin, 0), label->text().split(u'\n')};
}

TextRoom RoomOf(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool checkBox = qobject_cast<QCheckBox *>(button);
    const QRect rect = button->style()->subElementRect(
        checkBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    return {rect, button->text().split(u'\n')};
}

QRect EditFieldOf(QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
}

// The lines of `room` that do not fit it in the control's font, with the room they had.
QStringList TextWithoutRoom(const QWidget *control, const TextRoom &room)
{
    QStringList cut;
    const QFontMetrics metrics = control->fontMetrics();
    for (const QString &line : room.lines) {
        if (metrics.horizontalAdvance(line) > room.rect.width())
            cut.append(QStringLiteral("%1 \"%2\": %3 px in %4 px")
                           .arg(control->objectName(), line)
                           .arg(metrics.horizontalAdvance(line))
                           .arg(room.rect.width()));
    }
    if (room.lines.size() * metrics.lineSpacing() > room.rect.height() + metrics.leading())
        cut.append(QStringLiteral("%1: %2 lines in %3 px")
                       .arg(control->objectName())
                       .arg(room.lines.size())
                       .arg(room.rect.height()));
    return cut;
}

// The entries of a combo box that its edit field does not show whole.
QStringList ItemsWithoutRoom(QComboBox *box)
{
    QStringList cut;
    for (int item = 0; item < box->count(); ++item)
        cut += TextWithoutRoom(box, {EditFieldOf(box), {box->itemText(item)}});
    return cut;
}

// Every text that a label, button, check box or combo box entry of `window` does not fit,
// with the room it had.
QStringList TextsWithoutRoom(QWidget *window)
{
    QStringList cut;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(control)) {
            cut += TextWithoutRoom(label, RoomOf(label));
            if (!window->rect().contains(label->mapTo(window, label->rect().bottomRight())))
                cut.append(label->objectName() + QStringLiteral(" reaches out of its window"));
        } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            cut += TextWithoutRoom(button, RoomOf(button));
        } else if (auto *box = qobject_cast<QComboBox *>(control)) {
            cut += ItemsWithoutRoom(box);
        }
    }
    return cut;
}

// Where a control's text (with a check box's box) begins and ends on its window, as drawn:
// labels and check boxes draw just their text, so they are measured by it; a button by its
// frame.
struct Extent {
    int left = 0;
    int right = 0;
};

Extent ExtentOf(QWidget *control)
{
    const QRect rect = control->geometry();
    if (auto *label = qobject_cast<QLabel *>(control))
        return {rect.left(), rect.left() + label->fontMetrics().horizontalAdvance(label->text())};
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        const int width = box->sizeHint().width();
        return box->layoutDirection() == Qt::RightToLeft ? Extent{rect.right() - width, rect.right()}
                                                         : Extent{rect.left(), rect.left() + width};
    }
    return {rect.left(), rect.right()};
}

// How the controls of the main window's header row, left to right in each column, crowd
// each other or leave their column; empty when each keeps `gap` pixels from the next.
QStringList CrowdedHeader(TF_Main &main, int gap)
{
    QStringList crowded;
    const QList<QList<QWidget *>> rows{
        {FindControl<QWidget>(main, u"L_ContentTree"_qs), FindControl<QWidget>(main, u"Chb_OnlyChanged"_qs)},
        {FindControl<QWidget>(main, u"L_UnpackList"_qs), FindControl<QWidget>(main, u"Btn_Changes"_qs)}};
    const QList<QWidget *> columns{FindControl<QWidget>(main, u"VT"_qs), FindControl<QWidget>(main, u"LB_Unpack"_qs)};
    for (qsizetype column = 0; column < rows.size(); ++column) {
        const QRect bounds = columns[column]->geometry();
        const QList<QWidget *> &row = rows[column];
        for (qsizetype at = 0; at < row.size(); ++at) {
            const Extent extent = ExtentOf(row[at]);
            if (extent.left < bounds.left() || extent.right > bounds.right())
                crowded.append(QStringLiteral("%1 leaves its column (%2 to %3 px)")
                                   .arg(row[at]->objectName())
                                   .arg(extent.left)
                                   .arg(extent.right));
            if (at + 1 < row.size() && ExtentOf(row[at + 1]).left - extent.right < gap)
                crowded.append(QStringLiteral("%1 and %2: %3 px apart")
                                   .arg(row[at]->objectName(), row[at + 1]->objectName())
                                   .arg(ExtentOf(row[at + 1]).left - extent.right));
        }
    }
    return crowded;
}

// How many dark pixels `text` leaves when drawn in `font`.
int InkOf(const QString &text, const QFont &font)
{
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 4, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, 15, text);
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

// Runs `inspect` on the next dialog that opens and then closes it with `answer`.
void WhenADialogOpens(const std::function<void(QDialog *)> &inspect, QDialog::DialogCode answer = QDialog::Rejected)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect, answer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        inspect(dialog);
        dialog->done(answer);
    });
    poll->start();
}

QStringList ButtonTexts(const QWidget *dialog)
{
    QStringList texts;
    for (const QDialogButtonBox *buttons : dialog->findChildren<QDialogButtonBox *>()) {
        for (const QAbstractButton *button : buttons->buttons())
            texts.append(button->text().remove(u'&'));
    }
    texts.sort();
    return texts;
}

} // namespace

class TestWindowLook : public QObject, public MainWindowFixture {
    Q_OBJECT

    TF_Main &Start(int language, const QByteArray &moreSettings = {})
    {
        ProgramFolder::WriteFile(folder->File(u"zelq-unpacker-gui.cfg"_qs),
                                 "[Settings]\r\nUserLang=" + QByteArray::number(language) + "\r\n" + moreSettings);
        return MainWindowFixture::Start();
    }

    static void Choose(TF_Main &main, int language)
    {
        QComboBox *box = FindControl<QComboBox>(*main.F_Settings, u"CB_Lang"_qs);
        box->setCurrentIndex(language);
        Q_EMIT box->activated(language);
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setApplicationName(u"ZELQ UNPACKER GUI"_qs); }
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void programFontIsTahoma()
    {
        QFont font = ProgramFont();
        QCOMPARE(QFontInfo(font).family(), u"Tahoma"_qs);
        QCOMPARE(QFontInfo(font).pixelSize(), 11);
        font.setBold(true);
        QCOMPARE(QFontInfo(font).family(), u"Tahoma"_qs);
        QVERIFY(QFontInfo(font).bold());
        QVERIFY(QFontMetrics(font).inFont(u'Ж'));
        // Bold text looks bold, not only wider.
        if (UnderWine())
            QSKIP("Wine's stand-in for Tahoma Bold (fonts-wine's tahomabd.ttf) has strokes of the "
                  "regular weight, and Wine's font engine draws them as they are");
        QFont regular = ProgramFont();
        const QString sample = u"Загрузить контент Load content"_qs;
        QVERIFY2(InkOf(sample, font) > InkOf(sample, regular) * 5 / 4,
                 qPrintable(QStringLiteral("%1 against %2").arg(InkOf(sample, font)).arg(InkOf(sample, regular))));
    }

    void everyTextHasRoom_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("russian") << 0;
        QTest::newRow("english") << 1;
    }

    void everyTextHasRoom()
    {
        QFETCH(int, language);
        if (UnderWine())
            QSKIP("the windows are laid out for Windows' Tahoma; Wine's stand-in (fonts-wine) "
                  "draws wider at 11 px under Wine's font engine (\"Language:\" takes 58 px)");
        TF_Main &main = Start(language);
        QLabel *progress = FindControl<QLabel>(main, u"Lbl_Progress"_qs);
        for (const QString &line : {sBuildingTree, sCompareFiles}) {
            progress->setText(line);
            QVERIFY2(TextsWithoutRoom(FindControl<QFrame>(main, u"Panel_Progress"_qs)).isEmpty(),
                     qUtf8Printable(TextsWithoutRoom(FindControl<QFrame>(main, u"Panel_Progress"_qs)).join(u'\n')));
        }
        for (QWidget *window : {static_cast<QWidget *>(&main), static_cast<QWidget *>(main.F_Settings),
                                static_cast<QWidget *>(main.F_Details), static_cast<QWidget *>(main.F_Changes)}) {
            const QStringList cut = TextsWithoutRoom(window);
            QVERIFY2(cut.isEmpty(), qUtf8Printable(window->objectName() + u": "_qs + cut.join(u"; "_qs)));
        }
    }

    // The header row's labels, the "Changes only" box and the "What changed" button keep clear
    // of each other, and the language box shows each language's name whole, in the program's
    // font and in the platform's sans font that stands in where there is no Tahoma.
    void headerAndLanguageBoxHaveRoom_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("family");
        QTest::newRow("russian, program font") << 0 << QString();
        QTest::newRow("english, program font") << 1 << QString();
        QTest::newRow("russian, sans stand-in") << 0 << u"DejaVu Sans"_qs;
        QTest::newRow("english, sans stand-in") << 1 << u"DejaVu Sans"_qs;
    }

    void headerAndLanguageBoxHaveRoom()
    {
        QFETCH(int, language);
        QFETCH(QString, family);
        if (UnderWine())
            QSKIP("the windows are laid out for Windows' Tahoma; Wine's stand-in draws wider");
        TF_Main &main = Start(language);
        if (!family.isEmpty()) {
            QFont font = ProgramFont();
            font.setFamily(family);
            if (QFontInfo(font).family() != family)
                QSKIP("the stand-in font is not installed");
            for (QWidget *window : {static_cast<QWidget *>(&main), static_cast<QWidget *>(main.F_Settings)})
                window->setFont(font);
            Choose(main, 1 - language);
            Choose(main, language);
        }
        const QStringList crowded = CrowdedHeader(main, 16);
        QVERIFY2(crowded.isEmpty(), qUtf8Printable(crowded.join(u"; "_qs)));
        const QStringList cutNames = ItemsWithoutRoom(FindControl<QComboBox>(*main.F_Settings, u"CB_Lang"_qs));
        QVERIFY2(cutNames.isEmpty(), qUtf8Printable(cutNames.join(u"; "_qs)));
    }

    // Qt's message, input and folder dialogs speak the interface language, switching with it.
    void qtDialogsSpeakTheInterfaceLanguage()
    {
        TF_Main &main = Start(0);
        prompts.reset();
        QStringList messageButtons, inputButtons, folderButtons;
        WhenADialogOpens([&](QDialog *box) { messageButtons = ButtonTexts(box); });
        Prompts().ShowMessage(&main, u"text"_qs);
        WhenADialogOpens([&](QDialog *box) { inputButtons = ButtonTexts(box); });
        Prompts().AskText(&main, sAddPathCaption, sAddPathPrompt, QString());
        WhenADialogOpens([&](QDialog *dialog) { folderButtons = ButtonTexts(dialog); });
        Prompts().PickFolder(&main, u"title"_qs, folder->Path(), false);
        QCOMPARE(inputButtons, (QStringList{u"OK"_qs, u"Отмена"_qs}));
        QCOMPARE(folderButtons, (QStringList{u"Выбрать"_qs, u"Отмена"_qs}));
        QVERIFY2(!messageButtons.isEmpty(), "no message box");

        Choose(main, 1);
        WhenADialogOpens([&](QDialog *box) { inputButtons = ButtonTexts(box); });
        Prompts().AskText(&main, sAddPathCaption, sAddPathPrompt, QString());
        QCOMPARE(inputButtons, (QStringList{u"Cancel"_qs, u"OK"_qs}));
    }

    void messageBoxHasRoomForItsTitle()
    {
        TF_Main &main = Start(1);
        prompts.reset();
        int width = 0;
        QString title;
        WhenADialogOpens([&](QDialog *box) {
            width = box->width();
            title = box->windowTitle();
        });
        Prompts().ShowMessage(&main, sNoNewFiles);
        QCOMPARE(title, u"ZELQ UNPACKER GUI"_qs);
        QVERIFY2(width >= TitleBarWidth(title), qPrintable(QString::number(width)));
    }

    void messageBoxIcon_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("icon");
        QTest::newRow("plain message: no icon") << false << int(QMessageBox::NoIcon);
        QTest::newRow("error that ended a handler: the error icon") << true << int(QMessageBox::Critical);
    }

    // The error box is told from a plain message by its icon.
    void messageBoxIcon()
    {
        QFETCH(bool, error);
        QFETCH(int, icon);
        TF_Main &main = Start(1);
        prompts.reset();
        int shown = -1;
        WhenADialogOpens([&](QDialog *box) { shown = int(qobject_cast<QMessageBox *>(box)->icon()); });
        if (error)
            Prompts().ShowError(&main, u"Unable to write to "_qs + folder->File(u"zelq-unpacker-gui.cfg"_qs));
        else
            Prompts().ShowMessage(&main, sNoNewFiles);
        QCOMPARE(shown, icon);
    }

    void longPathWrapsWithinTheScreen_data()
    {
        QTest::addColumn<QString>("path");
        QString deep;
        for (int level = 0; level < 30; ++level)
            deep += u"/folder_of_level_"_qs + QString::number(level);
        QTest::newRow("many folders") << deep;
        QTest::newRow("one long name") << u"/"_qs + QString(400, u'x');
    }

    // A message that names a path wider than the screen wraps inside its box, and the box stays
    // on the screen; the text reads the same.
    void longPathWrapsWithinTheScreen()
    {
        QFETCH(QString, path);
        TF_Main &main = Start(1);
        prompts.reset();
        const QString text = u"No such file or directory "_qs + path;
        QRect box, screen;
        QString shown;
        WhenADialogOpens([&](QDialog *dialog) {
            box = dialog->frameGeometry();
            screen = dialog->screen()->availableGeometry();
            shown = qobject_cast<QMessageBox *>(dialog)->text();
        });
        Prompts().ShowMessage(&main, text);
        QVERIFY2(QFontMetrics(ProgramFont()).horizontalAdvance(text) > screen.width(), "the path fits anyway");
        QVERIFY2(box.width() <= screen.width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(box.width()).arg(screen.width())));
        QCOMPARE(shown.remove(QChar(0x200B)), text);
    }

    void inputBoxHasRoomForATypicalPath()
    {
        TF_Main &main = Start(0);
        prompts.reset();
        int lineWidth = 0;
        WhenADialogOpens([&](QDialog *box) { lineWidth = box->findChild<QLineEdit *>()->width(); });
        Prompts().AskText(&main, sAddPathCaption, sAddPathPrompt, QString());
        QVERIFY2(lineWidth >= 400, qPrintable(QString::number(lineWidth)));
    }

    // Each "..." opens its dialog at the folder in its box; only the packages dialog has no
    // button for making a new folder. Where the system has a folder dialog of its own (Windows),
    // the other two are the system's, which always has that button; the packages dialog stays
    // Qt's, the only one that can go without it.
    void folderDialogsStartAtTheirBoxesFolder_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<bool>("newFolder");
        QTest::newRow("packages") << u"Btn_SelPackDir"_qs << false;
        QTest::newRow("output") << u"Btn_SelUnpackDir"_qs << true;
        QTest::newRow("comparison") << u"Btn_SelCompDir"_qs << true;
    }

    void folderDialogsStartAtTheirBoxesFolder()
    {
        QFETCH(QString, buttonName);
        QFETCH(bool, newFolder);
        QTemporaryDir start;
        const QByteArray path = start.path().toUtf8();
        TF_Main &main = Start(1, "UserPath=1\r\nCheckCRC=1\r\nPackDir=" + path + "\r\nUnpackDir=" + path
                                     + "\r\nCompDir=" + path + "\r\n");
        prompts.reset();
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Settings"_qs), Qt::LeftButton);
        QString openedAt;
        bool newFolderShown = false;
        WhenADialogOpens([&](QDialog *dialog) {
            openedAt = static_cast<QFileDialog *>(dialog)->directory().absolutePath();
            const auto *button = dialog->findChild<QWidget *>(u"newFolderButton"_qs);
            // A greyed button is still a button: the packages dialog must have none at all.
            newFolderShown = button && button->isVisible();
            QVERIFY(!newFolderShown || button->isEnabled());
#ifdef Q_OS_WIN
            if (!static_cast<QFileDialog *>(dialog)->testOption(QFileDialog::DontUseNativeDialog))
                newFolderShown = true;
#endif
        });
        QTest::mouseClick(FindControl<QPushButton>(main.F_Settings, buttonName), Qt::LeftButton);
        QCOMPARE(openedAt, QDir(start.path()).absolutePath());
        QCOMPARE(newFolderShown, newFolder);
    }

    void pathBoxesShowTheStartOfTheirPaths()
    {
        const QByteArray longPath = "/a/rather/long/path/to/the/game/folder/that/does/not/fit/into/the/box";
        TF_Main &main = Start(1, "UserPath=1\r\nPackDir=" + longPath + "\r\nUnpackDir=" + longPath
                                     + "\r\nCompDir=" + longPath + "\r\n");
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Settings"_qs), Qt::LeftButton);
        const TF_Settings &settings = *main.F_Settings;
        QLineEdit *packPath = FindControl<QLineEdit>(settings, u"LEdit_PackPath"_qs);
        for (QLineEdit *edit : {packPath, FindControl<QLineEdit>(settings, u"LEdit_UnpackPath"_qs),
                                FindControl<QLineEdit>(settings, u"LEdit_CompareFolder"_qs)}) {
            QVERIFY(edit->fontMetrics().horizontalAdvance(edit->text()) > edit->width());
            QCOMPARE(edit->cursorPosition(), 0);
        }
        prompts->folderAnswers = QStringList{QString::fromUtf8(longPath) + u"/chosen"_qs};
        QTest::mouseClick(FindControl<QPushButton>(settings, u"Btn_SelPackDir"_qs), Qt::LeftButton);
        QCOMPARE(packPath->text(), QString::fromUtf8(longPath) + u"/chosen"_qs);
        QCOMPARE(packPath->cursorPosition(), 0);
    }

    // A filter too long for the progress line loses its middle, never its end.
    void progressLineElidesALongFilterInTheMiddle()
    {
        TF_Main &main = Start(0);
        const QString filter = u"longnames\\a_very_long_folder_name_that_goes_on\\and_on_and_on\\final_word.xml"_qs;
        SetEntries({u"res\\"_qs + filter});
        QLabel *label = FindControl<QLabel>(main, u"Lbl_Progress"_qs);
        QString shown;
        services->onRun = [&](const RecordingServices::Run &) -> std::optional<QString> {
            shown = label->text();
            return std::nullopt;
        };
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        QVERIFY2(shown.startsWith(u"Извлечение (1 из 1): longnames\\"_qs), qUtf8Printable(shown));
        QVERIFY2(shown.endsWith(u"final_word.xml"_qs), qUtf8Printable(shown));
        QVERIFY2(shown.contains(u'…'), qUtf8Printable(shown));
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    }
};

QTEST_MAIN(TestWindowLook)
#include "tst_window_look.moc"
