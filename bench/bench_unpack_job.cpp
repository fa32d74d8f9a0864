// The unpack job's own cost: a list that reduces to N filters over the demo packages, run by
// the real job with the real unpacker. Prints the job's wall time and the processor time the
// GUI process itself used meanwhile (children not counted). bench/job/run.sh compares it with
// the same unpacker runs started from a shell script.
//   bench_unpack_job <bin dir> <filters> <output dir> <file for the filter list>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

#include "core/unpack_list/unpack_filters.h"
#include "find_control.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/program_state.h"
#include "gui/unpack_list_box.h"

using namespace zelq;
using zelq::test::FindControl;

namespace {

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QStringList DemoFiles(const QString &binDir)
{
    QProcess unpacker;
    unpacker.start(binDir + QStringLiteral("/zelqunpack"),
                   {QStringLiteral("-l"), binDir + QStringLiteral("/res_packages")});
    unpacker.waitForFinished(-1);
    QString text = QString::fromUtf8(unpacker.readAllStandardOutput());
    text.remove(QChar(0xFEFF));
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_unpack_job <bin dir> <filters> <output dir> <filter list file>\n");
        return 2;
    }
    const QString binDir = QString::fromLocal8Bit(argv[1]);
    const int wanted = QString::fromLocal8Bit(argv[2]).toInt();
    QTemporaryDir programDir;
    QFile::copy(binDir + QStringLiteral("/zelqunpack"), programDir.filePath(QStringLiteral("zelqunpack")));
    QFile::link(binDir + QStringLiteral("/res_packages"), programDir.filePath(QStringLiteral("res_packages")));

    // Repeating the files cyclically: an entry is dropped only after the one just before it.
    const QStringList files = DemoFiles(binDir);
    QStringList entries;
    for (int i = 0; entries.size() < wanted; ++i)
        entries.append(QStringLiteral("res\\") + QString(files[i % files.size()]).replace(u'/', u'\\'));

    TF_Main window(programDir.filePath(QStringLiteral("zelq-unpacker-gui")));
    window.FormCreate();
    UnpackDir = QString::fromLocal8Bit(argv[3]);
    UnpackListBox *list = FindControl<UnpackListBox>(window, u"LB_Unpack"_qs);
    list->Entries().SetEntries(entries);
    window.UpdateUnpackButton(list);

    QFile filterList(QString::fromLocal8Bit(argv[4]));
    if (filterList.open(QIODevice::WriteOnly)) {
        for (const QString &filter : ReduceToFilters(entries))
            filterList.write(QString(filter).replace(u'\\', u'/').toUtf8() + '\n');
    }

    const double processorBefore = ProcessorSeconds();
    QElapsedTimer wall;
    wall.start();
    window.Btn_UnpackClick(&window);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double processor = ProcessorSeconds() - processorBefore;
    std::printf("job: %d filters in %.3f s; GUI process used %.3f s of processor time (%.1f%% of a core)\n",
                int(ReduceToFilters(entries).size()), seconds, processor, 100.0 * processor / seconds);
    std::printf("%.6f %.6f\n", seconds, processor);
    return 0;
}
