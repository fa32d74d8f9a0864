// What changed in the packages when they last changed, as the main window shows it: marks in
// the tree, the changes-only toggle, the "what changed" window, the command that fills the
// unpack list with the changes, and the unpack list's hints about what each entry extracts.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <vector>

#include "core/changes/package_snapshot.h"
#include "core/text/interface_texts.h"
#include "core/tree/content_tree_model.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/changes_window.h"
#include "gui/program_state.h"
#include "list_pixels.h"
#include "main_window_fixture.h"
#include "under_wine.h"
#include "window_doubles.h"

using namespace zelq;
using namespace zelq::test;

namespace {

struct PackedFile {
    QString path;
    quint64 size;
    quint32 crc;
};

using Packages = std::vector<PackedFile>;

// What the packages held at the first load.
Packages Baseline()
{
    return {{u"fonts/f.ttf"_qs, 5, 0x55},
            {u"gui/a.png"_qs, 10, 0x11},
            {u"gui/b.png"_qs, 20, 0x22},
            {u"scripts/main.lua"_qs, 30, 0x33},
            {u"sounds/old.wav"_qs, 40, 0x44}};
}

// After an update: gui/b.png changed, a whole new folder maps/new, a new scripts/extra.lua,
// sounds/old.wav removed; fonts/f.ttf, gui/a.png and scripts/main.lua as they were.
Packages Updated()
{
    return {{u"fonts/f.ttf"_qs, 5, 0x55},      {u"gui/a.png"_qs, 10, 0x11},      {u"gui/b.png"_qs, 25, 0x99},
            {u"maps/new/x.map"_qs, 50, 0x50},  {u"maps/new/y.map"_qs, 60, 0x60}, {u"scripts/extra.lua"_qs, 70, 0x70},
            {u"scripts/main.lua"_qs, 30, 0x33}};
}

QByteArray ShortListing(const Packages &files)
{
    QByteArray text("\xEF\xBB\xBF");
    for (const PackedFile &file : files)
        text += file.path.toUtf8() + "\r\n";
    return text;
}

QByteArray LongListing(const Packages &files)
{
    QByteArray text("\xEF\xBB\xBF");
    for (const PackedFile &file : files)
        text += QByteArray::number(file.size) + '\t' + QByteArray::number(file.crc, 16).rightJustified(8, '0') + '\t'
                + file.path.toUtf8() + "\r\n";
    return text;
}

} // namespace

class TestWhatChanged : public QObject, public MainWindowFixture {
    Q_OBJECT

    // "Load contents" with a stand-in unpacker that lists `files`, in the long form when asked
    // for it and `knowsLongListing`; one that does not know it answers -L as an old unpacker
    // might, with its usage text.
    void LoadPackages(const Packages &files, bool knowsLongListing = true)
    {
        TF_Main *main = window.get();
        services->onRun = [main, files, knowsLongListing](const RecordingServices::Run &run) -> std::optional<QString> {
            const bool asksLong = run.arguments.contains(u"-L"_qs)
                                  || ProgramFolder::ReadFile(main->Paths().ListingScript).contains(" -L ");
            const QByteArray output = !asksLong          ? ShortListing(files)
                                      : knowsLongListing ? LongListing(files)
                                                         : QByteArray("usage: zelqunpack -l|-x ...\r\n");
            ProgramFolder::WriteFile(main->Paths().ContentsFile, output);
            return std::nullopt;
        };
        QTest::mouseClick(Control<QPushButton>(u"Btn_GetContents"_qs), Qt::LeftButton);
        services->onRun = nullptr;
    }

    template <typename T>
    T *Control(const QString &name) const
    {
        T *control = window->findChild<T *>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }

    ContentTreeView *Tree() const { return Control<ContentTreeView>(u"VT"_qs); }
    UnpackListBox *List() const { return Control<UnpackListBox>(u"LB_Unpack"_qs); }

    NodeId NodeAt(const QString &path) const
    {
        const ContentTree &tree = Tree()->Tree();
        NodeId node = RootNode;
        for (const QString &part : path.split(u'/')) {
            NodeId child = NoNode;
            for (qsizetype row = 0; row < tree.ChildCount(node); ++row) {
                if (tree.Name(tree.Child(node, row)) == part)
                    child = tree.Child(node, row);
            }
            if (child == NoNode)
                qFatal("no node %s", qPrintable(path));
            node = child;
        }
        return node;
    }

    uint MarkOf(const QString &path) const
    {
        return Tree()->Model()->data(Tree()->Model()->IndexOf(NodeAt(path)), ContentTreeModel::ChangeMarkRole).toUInt();
    }

    // The names the tree shows below `parent` (an invalid index for the top).
    QStringList ShownChildren(const QModelIndex &parent) const
    {
        QStringList names;
        const QAbstractItemModel *model = Tree()->model();
        for (int row = 0; row < model->rowCount(parent); ++row)
            names.append(model->index(row, 0, parent).data().toString());
        return names;
    }

    // Two loads: the baseline, then the update.
    TF_Main &StartUpdated()
    {
        TF_Main &main = Start();
        LoadPackages(Baseline());
        LoadPackages(Updated());
        return main;
    }

    QString ExpectedReport() const
    {
        return u"New: 3, changed: 1, removed: 1\r\n"
               u"changed\t25\tres\\gui\\b.png\r\n"
               u"new\t50\tres\\maps\\new\\x.map\r\n"
               u"new\t60\tres\\maps\\new\\y.map\r\n"
               u"new\t70\tres\\scripts\\extra.lua\r\n"
               u"removed\t40\tres\\sounds\\old.wav\r\n"_qs;
    }

    // The snapshot files beside the program.
    QStringList SnapshotFiles() const
    {
        return QDir(QFileInfo(folder->Executable()).path()).entryList({u"*.snapshot"_qs}, QDir::Files);
    }

    QString Summary() const { return window->F_Changes->findChild<QLabel *>(u"L_Summary"_qs)->text(); }

    // Whether the tree's viewport shows anything but its background.
    bool TreeShowsInk() const
    {
        const QImage drawn = Tree()->viewport()->grab().toImage();
        const QRgb background = Tree()->palette().color(QPalette::Base).rgb();
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != background)
                    return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        SetUp();
        ProgramFolder::WriteFile(folder->File(u"zelq-unpacker-gui.cfg"_qs), "[Settings]\r\nUserLang=1\r\n");
    }
    void cleanup() { TearDown(); }

    // An unpacker with only the short listing: the tree loads as always, nothing of the
    // comparison shows, no snapshot is kept and no message appears.
    void shortListingOnlyShowsNothingNew()
    {
        TF_Main &main = Start();
        LoadPackages(Baseline(), false);
        LoadPackages(Updated(), false);
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QCOMPARE(MarkOf(u"res/gui/b.png"_qs), 0u);
        QCOMPARE(Tree()->Model()->data(Tree()->Model()->IndexOf(NodeAt(u"res/gui/b.png"_qs))).toString(), u"b.png"_qs);
        QVERIFY(!Control<QCheckBox>(u"Chb_OnlyChanged"_qs)->isVisible());
        QVERIFY(!Control<QPushButton>(u"Btn_Changes"_qs)->isVisible());
        QVERIFY(SnapshotFiles().isEmpty());
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
        // The last run is the short listing, as before.
        QCOMPARE(services->runs.constLast().arguments.value(0) == u"-l"_qs
                     || services->runs.constLast().program == u"cmd.exe"_qs,
                 true);
    }

    // The first load with a long listing has nothing to compare with: it only keeps the
    // snapshot beside the program, from a single run of the unpacker.
    void firstLoadKeepsTheSnapshot()
    {
        TF_Main &main = Start();
        LoadPackages(Baseline());
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QCOMPARE(services->runs.size(), 1);
        QCOMPARE(ShownChildren(Tree()->Model()->IndexOf(NodeAt(u"res"_qs))),
                 (QStringList{u"fonts"_qs, u"gui"_qs, u"scripts"_qs, u"sounds"_qs}));
        QVERIFY(!Control<QCheckBox>(u"Chb_OnlyChanged"_qs)->isVisible());
        QVERIFY(!Control<QPushButton>(u"Btn_Changes"_qs)->isVisible());
        const auto saved = PackageSnapshot::Load(PackageSnapshot::FileBeside(folder->Executable(), PackDir));
        QVERIFY(saved.Ok());
        QCOMPARE(saved.Value().Count(), qsizetype(Baseline().size()));
        QCOMPARE(saved.Value().PackagesFolder(), PackDir);
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
    }

    void treeMarksExactlyTheChanges()
    {
        StartUpdated();
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QCOMPARE(MarkOf(u"res/gui/b.png"_qs), uint(ChangedContent));
        for (const QString &path : {u"res/maps/new/x.map"_qs, u"res/maps/new/y.map"_qs, u"res/scripts/extra.lua"_qs})
            QCOMPARE(MarkOf(path), uint(NewFile));
        for (const QString &path : {u"res"_qs, u"res/gui"_qs, u"res/maps"_qs, u"res/maps/new"_qs, u"res/scripts"_qs})
            QVERIFY2(MarkOf(path) & HoldsChanges, qPrintable(path));
        for (const QString &path :
             {u"res/fonts"_qs, u"res/fonts/f.ttf"_qs, u"res/gui/a.png"_qs, u"res/scripts/main.lua"_qs})
            QCOMPARE(MarkOf(path), 0u);

        // The short mark follows the name, and the hint names it.
        const ContentTreeModel *model = Tree()->Model();
        const QModelIndex changed = model->IndexOf(NodeAt(u"res/gui/b.png"_qs));
        QCOMPARE(changed.data().toString(), u"b.png [changed]"_qs);
        QCOMPARE(changed.data(Qt::ToolTipRole).toString(), u"Changed when the packages last changed"_qs);
        QCOMPARE(model->IndexOf(NodeAt(u"res/scripts/extra.lua"_qs)).data().toString(), u"extra.lua [new]"_qs);
        QCOMPARE(model->IndexOf(NodeAt(u"res/gui"_qs)).data().toString(), u"gui [has changes]"_qs);
        QCOMPARE(model->IndexOf(NodeAt(u"res/gui/a.png"_qs)).data().toString(), u"a.png"_qs);
        QVERIFY(model->IndexOf(NodeAt(u"res/gui/a.png"_qs)).data(Qt::ToolTipRole).isNull());
    }

    // Each mark has its own colour, and the tree draws the marked rows in it.
    void markedRowsAreDrawnInTheirColour()
    {
        StartUpdated();
        ContentTreeView *tree = Tree();
        tree->expandAll();
        QSet<QRgb> colours;
        for (quint8 mark : {quint8(NewFile), quint8(ChangedContent), quint8(HoldsChanges)}) {
            QVERIFY(ContentTreeView::MarkColour(mark).isValid());
            colours.insert(ContentTreeView::MarkColour(mark).rgb());
        }
        QCOMPARE(colours.size(), 3);
        QVERIFY(!ContentTreeView::MarkColour(NoChange).isValid());

        const QImage drawn = tree->viewport()->grab().toImage();
        // Text is drawn smoothed into the white background: a pixel of text in `colour` is
        // `colour` blended with white, the same share in every channel.
        const auto isInk = [](QRgb pixel, const QColor &colour) {
            const double shares[] = {(255.0 - qRed(pixel)) / (255 - colour.red()),
                                     (255.0 - qGreen(pixel)) / (255 - colour.green()),
                                     (255.0 - qBlue(pixel)) / (255 - colour.blue())};
            const auto [low, high] = std::minmax({shares[0], shares[1], shares[2]});
            return low > 0.6 && high - low < 0.08;
        };
        const auto rowHasColour = [&](const QString &path, const QColor &colour) {
            const QRect row = tree->visualRect(tree->Model()->IndexOf(NodeAt(path)));
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left(); x <= std::min(row.right(), drawn.width() - 1); ++x) {
                    if (isInk(drawn.pixel(x, y), colour))
                        return true;
                }
            }
            return false;
        };
        QVERIFY(rowHasColour(u"res/gui/b.png"_qs, ContentTreeView::MarkColour(ChangedContent)));
        QVERIFY(rowHasColour(u"res/scripts/extra.lua"_qs, ContentTreeView::MarkColour(NewFile)));
        QVERIFY(rowHasColour(u"res/maps"_qs, ContentTreeView::MarkColour(HoldsChanges)));
        QVERIFY(!rowHasColour(u"res/gui/a.png"_qs, ContentTreeView::MarkColour(NewFile)));
        QVERIFY(!rowHasColour(u"res/gui/a.png"_qs, ContentTreeView::MarkColour(ChangedContent)));
    }

    void toggleShowsOnlyTheChangedBranches()
    {
        StartUpdated();
        QCheckBox *toggle = Control<QCheckBox>(u"Chb_OnlyChanged"_qs);
        QVERIFY(toggle->isVisible());
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());

        const QAbstractItemModel *model = Tree()->model();
        QCOMPARE(ShownChildren({}), QStringList{u"res [has changes]"_qs});
        const QModelIndex res = model->index(0, 0);
        QCOMPARE(ShownChildren(res),
                 (QStringList{u"gui [has changes]"_qs, u"maps [has changes]"_qs, u"scripts [has changes]"_qs}));
        QCOMPARE(ShownChildren(model->index(0, 0, res)), QStringList{u"b.png [changed]"_qs});
        QCOMPARE(ShownChildren(model->index(2, 0, res)), QStringList{u"extra.lua [new]"_qs});
        // Rows and parents agree in the filtered tree, and a shown node is found by its number.
        const QModelIndex extra = model->index(0, 0, model->index(2, 0, res));
        QCOMPARE(extra.parent(), model->index(2, 0, res));
        QCOMPARE(Tree()->Model()->IndexOf(NodeAt(u"res/scripts/extra.lua"_qs)), extra);
        QVERIFY(!Tree()->Model()->IndexOf(NodeAt(u"res/scripts/main.lua"_qs)).isValid());

        // A selection in the filtered tree goes to the list as always.
        Tree()->selectionModel()->select(extra, QItemSelectionModel::Select);
        window->VTClick();
        QTest::mouseClick(Control<QPushButton>(u"Btn_AddToList"_qs), Qt::LeftButton);
        QCOMPARE(Entries(), QStringList{u"res\\scripts\\extra.lua"_qs});

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(ShownChildren(model->index(0, 0)).size(), 4);

        // A load without a baseline to compare with hides the toggle and shows the whole tree.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QFile::remove(PackageSnapshot::FileBeside(folder->Executable(), PackDir));
        LoadPackages(Updated());
        QVERIFY(!toggle->isVisible());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(ShownChildren(model->index(0, 0)).size(), 4);
    }

    void reportWindowListsCopiesAndSaves()
    {
        TF_Main &main = StartUpdated();
        QPushButton *open = Control<QPushButton>(u"Btn_Changes"_qs);
        QVERIFY(open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
        TF_Changes *report = main.F_Changes;
        QVERIFY(report->isVisible());
        QCOMPARE(report->windowTitle(), u"What changed in the packages"_qs);
        // The summary says when the difference was found, in local time.
        const QRegularExpression summary(
            u"^New: 3, changed: 1, removed: 1, found (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)$"_qs);
        const QRegularExpressionMatch match = summary.match(Summary());
        QVERIFY2(match.hasMatch(), qPrintable(Summary()));
        const QDateTime found = QDateTime::fromString(match.captured(1), u"yyyy-MM-dd HH:mm"_qs);
        QVERIFY(qAbs(found.secsTo(QDateTime::currentDateTime())) < 120);

        const QAbstractItemModel *rows = report->findChild<QTreeView *>(u"LV_Changes"_qs)->model();
        QStringList shown;
        for (int row = 0; row < rows->rowCount(); ++row) {
            shown.append(rows->index(row, 0).data().toString() + u' ' + rows->index(row, 1).data().toString() + u' '
                         + rows->index(row, 2).data().toString());
        }
        QCOMPARE(shown, (QStringList{u"changed 25 res\\gui\\b.png"_qs, u"new 50 res\\maps\\new\\x.map"_qs,
                                     u"new 60 res\\maps\\new\\y.map"_qs, u"new 70 res\\scripts\\extra.lua"_qs,
                                     u"removed 40 res\\sounds\\old.wav"_qs}));

        QApplication::clipboard()->clear();
        QTest::mouseClick(report->findChild<QPushButton *>(u"Btn_Copy"_qs), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), ExpectedReport());

        // Saving: a cancelled dialog writes nothing; a chosen file gets the report in UTF-8.
        QPushButton *save = report->findChild<QPushButton *>(u"Btn_Save"_qs);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(prompts->askedCaptions.constLast(), u"Save the list of changes"_qs);
        const QString target = folder->File(u"changes.txt"_qs);
        prompts->saveAnswers = {target};
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(ProgramFolder::ReadFile(target), "\xEF\xBB\xBF" + ExpectedReport().toUtf8());
        QVERIFY(prompts->messages.isEmpty());

        // A place that can't be written is reported.
        prompts->saveAnswers = {folder->File(u"no such folder/changes.txt"_qs)};
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(prompts->messages.size(), 1);
        QVERIFY2(prompts->messages[0].contains(u"no such folder"_qs), qPrintable(prompts->messages[0]));

        QTest::mouseClick(report->findChild<QPushButton *>(u"Btn_OK"_qs), Qt::LeftButton);
        QVERIFY(!report->isVisible());
    }

    // The command merges exactly the new and changed files into the list, a wholly new folder
    // as one folder entry, sorted in among what the list held, without duplicates.
    void commandPutsTheChangesIntoTheList()
    {
        TF_Main &main = StartUpdated();
        SetEntries({u"res\\scripts\\extra.lua"_qs, u"res\\fonts\\f.ttf"_qs});
        QTest::mouseClick(Control<QPushButton>(u"Btn_Changes"_qs), Qt::LeftButton);
        QTest::mouseClick(main.F_Changes->findChild<QPushButton *>(u"Btn_AddChanged"_qs), Qt::LeftButton);
        QCOMPARE(Entries(), (QStringList{u"res\\fonts\\f.ttf"_qs, u"res\\gui\\b.png"_qs, u"res\\maps\\*.*"_qs,
                                         u"res\\scripts\\extra.lua"_qs}));
        QVERIFY(Control<QPushButton>(u"Btn_Unpack"_qs)->isEnabled());
        QVERIFY(MaxItemWidth > 0);
    }

    // Each entry's hint says what it extracts of the loaded contents; one that extracts
    // nothing is greyed and says so. Before contents are loaded there is no such hint.
    void entriesShowWhatTheyMatch()
    {
        Start();
        SetEntries({u"res\\gui\\*.*"_qs, u"res\\scripts\\main.lua"_qs, u"res\\sounds\\old.wav"_qs});
        UnpackListBox *list = List();
        const auto hintOf = [list](int row) {
            return list->HintAt(list->visualRect(list->model()->index(row, 0)).center());
        };
        QCOMPARE(hintOf(2), QString());

        LoadPackages(Baseline());
        LoadPackages(Updated());
        QCOMPARE(hintOf(0), u"Extracts 2 file(s), 35 bytes"_qs);
        QCOMPARE(hintOf(1), u"Extracts 1 file(s), 30 bytes"_qs);
        QCOMPARE(hintOf(2), u"Matches no file of the loaded contents"_qs);
        QVERIFY(!list->model()->index(0, 0).data(UnpackListModel::NoMatchRole).toBool());
        QVERIFY(list->model()->index(2, 0).data(UnpackListModel::NoMatchRole).toBool());

        // The greyed entry has no pixel darker than the platform's grey text; the others do.
        list->clearSelection();
        list->setCurrentIndex({});
        const QImage drawn = DrawnViewport(list);
        const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
        const int grey = qGray(list->palette().color(QPalette::Disabled, QPalette::Text).rgb());
        QVERIFY(RightmostInk(drawn, 0, rowHeight - 1, grey) > 0);
        QCOMPARE(RightmostInk(drawn, 2 * rowHeight, 3 * rowHeight - 1, grey), -1);
        QVERIFY(RightmostInk(drawn, 1 * rowHeight, 2 * rowHeight - 1, grey) > 0);

        // A typed entry and a deletion keep every other entry's hint.
        list->Entries().Append(u"res\\maps\\new\\*.*"_qs);
        QCOMPARE(hintOf(3), u"Extracts 2 file(s), 110 bytes"_qs);
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(hintOf(0), u"Extracts 1 file(s), 30 bytes"_qs);
        QCOMPARE(hintOf(1), u"Matches no file of the loaded contents"_qs);
        QCOMPARE(hintOf(2), u"Extracts 2 file(s), 110 bytes"_qs);

        // Contents from a short listing tell the files but not their bytes.
        LoadPackages(Updated(), false);
        QCOMPARE(hintOf(0), u"Extracts 1 file(s)"_qs);
    }

    // A load that finds nothing new goes on showing what changed when the packages last
    // changed, with the time it was found; "Clear" forgets it until they change again.
    void marksStayUntilCleared()
    {
        TF_Main &main = StartUpdated();
        QTest::mouseClick(Control<QPushButton>(u"Btn_Changes"_qs), Qt::LeftButton);
        const QString summary = Summary();
        LoadPackages(Updated());
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QCOMPARE(MarkOf(u"res/gui/b.png"_qs), uint(ChangedContent));
        QCOMPARE(MarkOf(u"res/scripts/extra.lua"_qs), uint(NewFile));
        QVERIFY(Control<QPushButton>(u"Btn_Changes"_qs)->isVisible());
        QCOMPARE(Summary(), summary);

        QCheckBox *toggle = Control<QCheckBox>(u"Chb_OnlyChanged"_qs);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(ShownChildren({}), QStringList{u"res [has changes]"_qs});
        QPushButton *clear = main.F_Changes->findChild<QPushButton *>(u"Btn_Clear"_qs);
        QVERIFY(clear->isEnabled());
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(prompts->messages.isEmpty());
        QCOMPARE(Summary(), u"New: 0, changed: 0, removed: 0"_qs);
        QVERIFY(!clear->isEnabled());
        QCOMPARE(MarkOf(u"res/gui/b.png"_qs), 0u);
        QVERIFY(toggle->isChecked());
        QCOMPARE(Tree()->ShownNote(), u"No new or changed files"_qs);

        LoadPackages(Updated());
        QCOMPARE(MarkOf(u"res/gui/b.png"_qs), 0u);
        QCOMPARE(Summary(), u"New: 0, changed: 0, removed: 0"_qs);
    }

    // With "Changes only" ticked and nothing changed, the tree says so instead of showing
    // nothing; with the whole tree shown it says nothing.
    void changesOnlyWithNothingChangedSaysSo()
    {
        TF_Main &main = Start();
        LoadPackages(Baseline());
        LoadPackages(Baseline());
        QCheckBox *toggle = Control<QCheckBox>(u"Chb_OnlyChanged"_qs);
        QVERIFY(toggle->isVisible());
        QVERIFY(Tree()->ShownNote().isEmpty());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(Tree()->model()->rowCount(), 0);
        QCOMPARE(Tree()->ShownNote(), u"No new or changed files"_qs);
        QVERIFY(TreeShowsInk());

        QComboBox *language = main.F_Settings->findChild<QComboBox *>(u"CB_Lang"_qs);
        language->setCurrentIndex(0);
        Q_EMIT language->activated(0);
        QCOMPARE(Tree()->ShownNote(), u"Новых и измененных файлов нет"_qs);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(Tree()->ShownNote().isEmpty());
        QCOMPARE(Tree()->model()->rowCount(), 1);
    }

    // Each packages folder is compared with its own snapshot: another folder's first load
    // shows nothing as changed, and coming back shows the first folder's update as it was,
    // without false marks.
    void eachPackagesFolderHasItsOwnSnapshot()
    {
        StartUpdated();
        QTest::mouseClick(Control<QPushButton>(u"Btn_Changes"_qs), Qt::LeftButton);
        const QString update = Summary();
        const QString first = PackDir;
        const QString second = folder->File(u"other packages"_qs);
        QVERIFY(QDir().mkpath(second));

        PackDir = second;
        LoadPackages({{u"gui/a.png"_qs, 10, 0x11}});
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QVERIFY(!Control<QPushButton>(u"Btn_Changes"_qs)->isVisible());
        QCOMPARE(MarkOf(u"res/gui/a.png"_qs), 0u);

        PackDir = first;
        LoadPackages(Updated());
        QCOMPARE(Summary(), update);
        QCOMPARE(MarkOf(u"res/gui/b.png"_qs), uint(ChangedContent));
        for (const QString &path : {u"res/fonts/f.ttf"_qs, u"res/gui/a.png"_qs, u"res/scripts/main.lua"_qs})
            QCOMPARE(MarkOf(path), 0u);
        QCOMPARE(SnapshotFiles().size(), 2);

        // The command still adds exactly the update.
        QTest::mouseClick(window->F_Changes->findChild<QPushButton *>(u"Btn_AddChanged"_qs), Qt::LeftButton);
        QCOMPARE(Entries(), (QStringList{u"res\\gui\\b.png"_qs, u"res\\maps\\*.*"_qs, u"res\\scripts\\extra.lua"_qs}));
    }

    // A path typed or pasted with slashes goes into the list with backslashes, and so extracts
    // what it names.
    void slashesInTypedAndPastedEntries()
    {
        StartUpdated();
        prompts->textAnswers = {u"res/gui/*.*"_qs};
        QTest::mouseClick(Control<QPushButton>(u"Btn_AddUserPath"_qs), Qt::LeftButton);
        QCOMPARE(Entries(), QStringList{u"res\\gui\\*.*"_qs});

        QApplication::clipboard()->setText(u"res/scripts/main.lua\r\nres/maps/new/*.*\r\n"_qs);
        UnpackListBox *list = List();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Entries(),
                 (QStringList{u"res\\gui\\*.*"_qs, u"res\\maps\\new\\*.*"_qs, u"res\\scripts\\main.lua"_qs}));
        const auto hintOf = [list](int row) {
            return list->HintAt(list->visualRect(list->model()->index(row, 0)).center());
        };
        QCOMPARE(hintOf(0), u"Extracts 2 file(s), 35 bytes"_qs);
        QCOMPARE(hintOf(1), u"Extracts 2 file(s), 110 bytes"_qs);
        QCOMPARE(hintOf(2), u"Extracts 1 file(s), 30 bytes"_qs);
    }

    void textsFollowTheLanguage()
    {
        TF_Main &main = StartUpdated();
        QComboBox *language = main.F_Settings->findChild<QComboBox *>(u"CB_Lang"_qs);
        language->setCurrentIndex(0);
        Q_EMIT language->activated(0);
        QCOMPARE(Control<QCheckBox>(u"Chb_OnlyChanged"_qs)->text(), u"Изменения"_qs);
        QCOMPARE(Control<QPushButton>(u"Btn_Changes"_qs)->text(), u"Что нового"_qs);
        QCOMPARE(Tree()->Model()->IndexOf(NodeAt(u"res/gui/b.png"_qs)).data().toString(), u"b.png [изменен]"_qs);
        QCOMPARE(main.F_Changes->windowTitle(), u"Что изменилось в пакетах"_qs);
        QVERIFY2(Summary().startsWith(u"Новых: 3, измененных: 1, удаленных: 1, обнаружены "_qs), qPrintable(Summary()));
        QCOMPARE(main.F_Changes->findChild<QPushButton *>(u"Btn_Clear"_qs)->text(), u"Сбросить"_qs);
        QTest::mouseClick(main.F_Changes->findChild<QPushButton *>(u"Btn_Copy"_qs), Qt::LeftButton);
        QVERIFY(QApplication::clipboard()->text().contains(u"изменен\t25\tres\\gui\\b.png\r\n"_qs));

        if (UnderWine())
            QSKIP("the window is laid out for Windows' Tahoma; Wine's stand-in (fonts-wine) draws "
                  "its bold wider at this size under Wine's font engine");
        // The headings, sized to their texts, leave room for the toggle and the button.
        QVERIFY(Control<QLabel>(u"L_ContentTree"_qs)->geometry().right()
                < Control<QCheckBox>(u"Chb_OnlyChanged"_qs)->geometry().left());
        QVERIFY(Control<QLabel>(u"L_UnpackList"_qs)->geometry().right()
                < Control<QPushButton>(u"Btn_Changes"_qs)->geometry().left());
        // The buttons of the "what changed" window hold their texts.
        for (const QPushButton *button : main.F_Changes->findChildren<QPushButton *>())
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }
};

QTEST_MAIN(TestWhatChanged)
#include "tst_what_changed.moc"
