// A program folder its user can't write, as when the program is unzipped under "Program
// Files", against the real program and the real reference unpacker: the program says once
// where it keeps its files instead, and loading, unpacking and saving the settings all work,
// with nothing written into the program's folder and nothing of the user's lost there.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "core/merge/background_removal.h"
#include "core/text/interface_texts.h"
#include "gui/brx_settings.h"
#include "main_window_fixture.h"

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace zelq;
using namespace zelq::test;

namespace {

#ifdef Q_OS_LINUX
// This process has a mount namespace of its own, made before any thread starts, so that a
// folder mounted read-only in it is read-only for every thread and child of the program.
bool ownMounts = false;

void TakeOwnMounts()
{
    ownMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
#else
void TakeOwnMounts() {}
#endif

#ifndef Q_OS_WIN
// `folder` read-only for the whole program while this lives: by its permission bits for an
// ordinary user; for the superuser, whom the bits don't stop, mounted read-only over itself.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : folder_(folder), path_(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            byBits_ = QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
            if (!byBits_)
                whyNot_ = u"the folder's permissions can't be changed"_qs;
            return;
        }
#ifdef Q_OS_LINUX
        if (ownMounts && ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = true;
            if (::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
                return;
        }
#endif
        whyNot_ = u"the superuser writes everywhere, and no read-only mount can be made here"_qs;
    }
    ~ReadOnlyFolder()
    {
#ifdef Q_OS_LINUX
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
#endif
        if (byBits_)
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Why the folder could not be made read-only; empty when it is.
    const QString &WhyNot() const { return whyNot_; }

private:
    QString folder_;
    QByteArray path_;
    bool mounted_ = false;
    bool byBits_ = false;
    QString whyNot_;
};

// Every entry below `folder` with its size, links not followed: what a write would change.
QStringList EntriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        entries.append(entry.filePath().mid(folder.size()) + u' ' + QString::number(entry.size()));
    }
    entries.sort();
    return entries;
}
#endif

} // namespace

class TestProgramFolderFaults : public QObject, public MainWindowFixture {
    Q_OBJECT

    QString binDir = qEnvironmentVariable("ZELQ_BIN_DIR");
    std::unique_ptr<QTemporaryDir> home;

    bool TreeLoaded() const { return !FindControl<ContentTreeView>(*window, u"VT"_qs)->Tree().IsEmpty(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The program's own name, which names its data folder.
        QCoreApplication::setApplicationName(u"ZELQ UNPACKER GUI"_qs);
    }

    void init()
    {
        SetUp(false, false);
        // The user's data folders, the program's among them, in a home of the test's own.
        home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(home->path()));
    }
    void cleanup()
    {
        TearDown();
        home.reset();
    }

    void readOnlyProgramFolderKeepsWorking_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Russian") << 0;
        QTest::newRow("English") << 1;
    }

    void readOnlyProgramFolderKeepsWorking()
    {
#ifdef Q_OS_WIN
        QSKIP("a folder can't be made unwritable for its own user here without an administrator's rights; the "
              "Windows zip check starts the program from a read-only folder under Wine");
#else
        QFETCH(int, language);
        QVERIFY(QFile::copy(binDir + u"/zelqunpack"_qs, folder->Unpacker()));
        QDir(folder->Path()).rmdir(u"res_packages"_qs);
        QVERIFY(QFile::link(binDir + u"/res_packages"_qs, folder->File(u"res_packages"_qs)));
        const ProgramPaths beside = ProgramPaths::ForExecutable(folder->Executable());
        // The user's settings from the days the folder could be written.
        const QByteArray usersSettings = "[Settings]\r\nUserLang=" + QByteArray::number(language) + "\r\n";
        ProgramFolder::WriteFile(beside.ConfigFile, usersSettings);
        const QStringList before = EntriesBelow(folder->Path());
        const ReadOnlyFolder readOnly(folder->Path());
        if (!readOnly.WhyNot().isEmpty())
            QSKIP(qPrintable(readOnly.WhyNot()));
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(data.startsWith(home->path()));

        TF_Main &main = Start();

        QCOMPARE(prompts->messages,
                 QStringList{InterfaceText(TextId::OwnFilesMoved, language).arg(beside.AppDir, data)});
        prompts->messages.clear();
        const QString configFile = data + u"/zelq-unpacker-gui.cfg"_qs;
        QCOMPARE(main.Paths().ConfigFile, configFile);

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        QCOMPARE(prompts->messages, QStringList());
        QVERIFY(TreeLoaded());
        QVERIFY(!QDir(data).entryList({u"*.snapshot"_qs}, QDir::Files).isEmpty());

        SetEntries({u"res\\scripts\\main.lua"_qs});
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        WaitForBackgroundRemovals();
        QCOMPARE(prompts->messages, QStringList());
        QVERIFY(!ProgramFolder::ReadFile(data + u"/res_unpack/res/scripts/main.lua"_qs).isEmpty());

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Settings"_qs), Qt::LeftButton);
        auto *settings = main.findChild<TF_Settings *>();
        QVERIFY(settings && settings->isVisible());
        QTest::mouseClick(FindControl<QPushButton>(*settings, u"Btn_OK"_qs), Qt::LeftButton);
        QCOMPARE(prompts->errors, QStringList());
        QVERIFY(!settings->isVisible());
        QVERIFY(ProgramFolder::ReadFile(configFile).contains("UnpackDir=" + data.toUtf8() + "/res_unpack"));

        QCOMPARE(EntriesBelow(folder->Path()), before);
        QCOMPARE(ProgramFolder::ReadFile(beside.ConfigFile), usersSettings);

        // Told once: the next start goes on with the data folder and says nothing.
        window.reset();
        Start();
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(window->Paths().ConfigFile, configFile);
#endif
    }
};

int main(int argc, char **argv)
{
    TakeOwnMounts();
    QApplication app(argc, argv);
    TestProgramFolderFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_folder_faults.moc"
