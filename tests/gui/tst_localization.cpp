/*
 * Runs the main window under a chosen language setting and compares what it shows with what that
 * language must give. The language comes either from the configuration file, written before the
 * start, or from a pick in the settings window's box; index 0 is Russian and index 1 is English.
 * The tests look at two sets of text: those held by the controls of the main, settings and details
 * windows, and the global text variables the program uses for its messages. Both have to change on
 * each switch and come back unchanged.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include "core/text/interface_texts.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/program_state.h"
#include "main_window_fixture.h"
#include "test_doubles.h"

using namespace zelq;
using namespace zelq::test;

// QObject has to stay the first base class, because moc requires it.
class TestLocalization : public QObject, public MainWindowFixture {
    Q_OBJECT

    TF_Main &Start(const QByteArray &config)
    {
        // The file has to be there before the window starts, since the start takes the language
        // from it.
        ProgramFolder::WriteFile(folder->File(u"zelq-unpacker-gui.cfg"_qs), config);
        // The qualified name is needed: the Start above hides the fixture's own, which takes no
        // argument.
        return MainWindowFixture::Start();
    }

    void Choose(TF_Main &main, int language)
    {
        QComboBox *box = FindControl<QComboBox>(*main.F_Settings, u"CB_Lang"_qs);
        box->setCurrentIndex(language);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user, so the signal is sent by hand.
        Q_EMIT box->activated(language);
    }

    // Every text the three windows show: captions, labels, hints, the popup command.
    static QStringList ShownTexts(TF_Main &main)
    {
        QStringList texts{main.windowTitle(), main.F_Settings->windowTitle(), main.F_Details->windowTitle(),
                          main.MenuItem0->text()};
        for (QWidget *window : {static_cast<QWidget *>(&main), static_cast<QWidget *>(main.F_Settings),
                                static_cast<QWidget *>(main.F_Details)}) {
            // findChildren goes down through all levels, so controls inside panels are found too.
            // Combo box entries are not collected.
            for (QWidget *control : window->findChildren<QWidget *>()) {
                texts.append(control->toolTip());
                if (auto *label = qobject_cast<QLabel *>(control))
                    texts.append(label->text());
                if (auto *button = qobject_cast<QAbstractButton *>(control))
                    texts.append(button->text());
            }
        }
        // Controls without a hint or text give empty strings. Left in, they would be in both
        // languages' lists and count as untranslated.
        texts.removeAll(QString());
        return texts;
    }

    static QStringList ProgramTexts()
    {
        // The list holds copies, so one taken before a switch keeps the earlier language's texts
        // for comparison.
        return {sUnpacking,  sOf,           sBuildingTree,   sPathError,    sSearchDone,
                sNoNewFiles, sCompareFiles, sAddPathCaption, sAddPathPrompt};
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function, and again for each data row, so no
    // row sees another's folder or window.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void switchingBackAndForthLeavesNoOtherLanguage()
    {
        TF_Main &main = Start("[Settings]\r\nUserLang=1\r\n");
        // English as the start left it is the reference for both rounds.
        const QStringList english = ShownTexts(main);
        const QStringList englishProgram = ProgramTexts();
        const QRegularExpression cyrillic(u"[\\x{0400}-\\x{04FF}]"_qs);

        // The second round begins with texts set by a switch instead of by the start.
        for (int round = 0; round < 2; ++round) {
            Choose(main, 0);
            const QStringList russian = ShownTexts(main);
            for (const QString &text : russian) {
                // A text found in both lists counts as left over, apart from the few that read the
                // same in both languages.
                QVERIFY2(!english.contains(text) || text == u"OK"_qs || text == u"..."_qs || text == u">>"_qs
                             || text == u"+"_qs || text.startsWith(u"ZELQ UNPACKER GUI"_qs),
                         qPrintable(u"English text left in Russian: "_qs + text));
            }
            // No exceptions here: all nine program texts differ between the languages.
            for (const QString &text : ProgramTexts())
                QVERIFY2(!englishProgram.contains(text), qPrintable(text));

            Choose(main, 1);
            // The whole list is compared, order included, so a text that ended up on the wrong
            // control fails as well.
            QCOMPARE(ShownTexts(main), english);
            for (const QString &text : english)
                QVERIFY2(!text.contains(cyrillic), qPrintable(u"Russian text left in English: "_qs + text));
            QCOMPARE(ProgramTexts(), englishProgram);
        }
        // Each language is named in itself, whichever is in use: the Russian name stays Cyrillic
        // although English has just been chosen.
        QCOMPARE(FindControl<QComboBox>(*main.F_Settings, u"CB_Lang"_qs)->itemText(0), u"Русский"_qs);
        QCOMPARE(FindControl<QComboBox>(*main.F_Settings, u"CB_Lang"_qs)->itemText(1), u"English"_qs);
    }

    void texts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("getContents");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("unpacking");
        QTest::newRow("russian") << 0 << u"Загрузить\nконтент"_qs << u"Настройки"_qs
                                 << u"Список новых и измененных файлов"_qs << u"Извлечение"_qs;
        QTest::newRow("english") << 1 << u"Load\ncontent"_qs << u"Settings"_qs << u"List of new files"_qs
                                 << u"Unpacking"_qs;
    }

    void texts()
    {
        QFETCH(int, language);
        QFETCH(QString, getContents);
        QFETCH(QString, settings);
        QFETCH(QString, details);
        QFETCH(QString, unpacking);
        // The number goes into the file as it stands, so the Russian row starts with UserLang=0.
        TF_Main &main = Start("[Settings]\r\nUserLang=" + QByteArray::number(language) + "\r\n");
        QCOMPARE(FindControl<QPushButton>(main, u"Btn_GetContents"_qs)->text(), getContents);
        QCOMPARE(FindControl<QPushButton>(main, u"Btn_Settings"_qs)->text(), settings);
        QCOMPARE(main.F_Settings->windowTitle(), settings);
        QCOMPARE(main.F_Details->windowTitle(), details);
        QCOMPARE(sUnpacking, unpacking);
        // Compared with the variable instead of a column, so that the hint and the caption of the
        // question agree in both languages.
        QCOMPARE(FindControl<QPushButton>(main, u"Btn_AddUserPath"_qs)->toolTip(), sAddPathCaption);
        QCOMPARE(FindControl<QPushButton>(main, u"Btn_AddToList"_qs)->text(), u">>"_qs);
        QCOMPARE(main.windowTitle(), u"ZELQ UNPACKER GUI v.1.0.4.40 by Morvane"_qs);
        // The comparison warning is two lines.
        QCOMPARE(FindControl<QCheckBox>(*main.F_Settings, u"Chb_CheckCRC"_qs)->toolTip().count(u'\n'), 1);
    }

    void unknownLanguageIndexMeansEnglishAndIsSavedAsNone()
    {
        // The box has no entry 2, so it ends up with no choice, index -1, while the texts fall
        // back to English.
        TF_Main &main = Start("[Settings]\r\nUserLang=2\r\n");
        QCOMPARE(FindControl<QComboBox>(*main.F_Settings, u"CB_Lang"_qs)->currentIndex(), -1);
        QCOMPARE(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)->text(), u"Unpack"_qs);
        QCOMPARE(sSearchDone, u"End of find in tree of contents."_qs);
        QVERIFY(main.F_Settings->SetSettings());
        // Saving writes the box's index, so the 2 that was read comes back as -1.
        QVERIFY(ProgramFolder::ReadFile(main.Paths().ConfigFile).contains("UserLang=-1\r\n"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestLocalization)
#include "tst_localization.moc"
