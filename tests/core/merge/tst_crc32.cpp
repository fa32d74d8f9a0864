/*
 * Checks a running CRC-32 against zlib and a published check value, and a comparison of two files
 * by size and checksum. The checksum slots work in memory, while the file slots write their inputs
 * first and then compare paths. Before any of them, initTestCase lays an empty file, a folder and,
 * outside Windows, a dangling link and a named pipe in a temporary folder that the later slots
 * share. The test of an unreadable file uses a folder of its own, because it changes permissions
 * or locks a file there.
 */
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "core/base/native_path.h"
#include "core/merge/brx_getcrc32.h"
#include "unprivileged_access.h"

using namespace zelq;

namespace {

// Equal size and seed give equal bytes, so a test can make the same contents twice without keeping
// them. Each byte is the low 8 bits of a separate 32-bit draw.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

// zlib inverts the value on entry and exit itself, so its start value is 0. UpdateCRC32 leaves
// both inversions to the caller: 0xFFFFFFFF to begin with and ~ at the end.
quint32 ZlibCrc32(const QByteArray &bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef *>(bytes.constData()), z_size_t(bytes.size()));
    return quint32(crc);
}

// Returns the path, or an empty string when the file can't be opened or takes fewer bytes. Opening
// truncates, so a name can be used again by the next data row without leaving old bytes behind.
QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class TestCrc32 : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString PathOf(const QString &name) const { return dir_.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("folder")));
        QVERIFY(!WriteFile(PathOf(QStringLiteral("empty.bin")), {}).isEmpty());
#ifndef Q_OS_WIN
        // Nothing ever creates "nowhere", so this link stays without a target.
        QVERIFY(QFile::link(PathOf(QStringLiteral("nowhere")), PathOf(QStringLiteral("dangling"))));
        // Opening a pipe for reading would wait for a writer that never comes.
        QCOMPARE(mkfifo(QFile::encodeName(PathOf(QStringLiteral("pipe"))).constData(), 0600), 0);
#endif
    }

    void knownValue()
    {
        // 0xCBF43926 is the standard CRC-32 check value for these nine digits.
        const QByteArray check("123456789");
        QCOMPARE(~UpdateCRC32(0xFFFFFFFF, check.constData(), std::size_t(check.size())), 0xCBF43926u);
    }

    void updateCarriesTheRunningValue()
    {
        const QByteArray bytes = RandomBytes(100000, 7);
        quint32 value = 0xFFFFFFFF;
        // 100000 bytes make 128 pieces of 777 and a last one of 544, which qMin cuts to fit. A
        // value not carried over correctly between calls would change the final sum.
        for (qsizetype at = 0; at < bytes.size(); at += 777)
            value = UpdateCRC32(value, bytes.constData() + at, std::size_t(qMin<qsizetype>(777, bytes.size() - at)));
        QCOMPARE(~value, ZlibCrc32(bytes));
    }

    // The file's sum is the sum of its bytes: equal to a copy, not to a copy whose last byte
    // differs, so every file is read to its end.
    void fileSum_data()
    {
        QTest::addColumn<qsizetype>("size");
        // The sizes lie just below, at and just above 32768 and 262144, where a read in blocks
        // could lose or repeat a byte; the last is odd, so it ends in a partial block.
        for (const qsizetype size :
             {0, 1, 2, 4095, 32767, 32768, 32769, 65536, 262143, 262144, 262145, 1048576, 5 * 1048576 + 3})
            QTest::addRow("%lld bytes", qlonglong(size)) << size;
    }

    void fileSum()
    {
        QFETCH(qsizetype, size);
        const QByteArray bytes = RandomBytes(size, quint32(size));
        const QString path = WriteFile(PathOf(QStringLiteral("sized.bin")), bytes);
        const QString copy = WriteFile(PathOf(QStringLiteral("copy.bin")), bytes);
        QVERIFY(!path.isEmpty() && !copy.isEmpty());
        QVERIFY(HaveSameSizeAndCRC32(NativePath(path), NativePath(copy)));
        // An empty file has no last byte to change, and size - 1 would be -1.
        if (size == 0)
            return;
        QByteArray changed = bytes;
        // XOR with a nonzero number is sure to change the byte. The size stays the same, so the
        // checksum has to tell the files apart.
        changed[size - 1] = char(changed[size - 1] ^ 0x5A);
        QVERIFY(!WriteFile(copy, changed).isEmpty());
        QVERIFY(!HaveSameSizeAndCRC32(NativePath(path), NativePath(copy)));
        QVERIFY(!HaveSameSizeAndCRC32(NativePath(copy), NativePath(path)));
    }

    // Only two readable regular files can be the same; anything else differs from everything.
    void sameOnlyForReadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("complete");
        QTest::newRow("missing") << QStringLiteral("missing.bin") << false;
        QTest::newRow("directory") << QStringLiteral("folder") << false;
        QTest::newRow("empty file") << QStringLiteral("empty.bin") << true;
        // Windows has neither symbolic links that Qt makes (QFile::link makes a .lnk shortcut,
        // a file of its own) nor named pipes in the file system.
#ifndef Q_OS_WIN
        QTest::newRow("link to nothing") << QStringLiteral("dangling") << false;
        QTest::newRow("pipe") << QStringLiteral("pipe") << false;
#endif
    }

    void sameOnlyForReadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, complete);
        const std::filesystem::path path = NativePath(PathOf(name));
        // A readable file equals itself, so false here can only mean that the path was refused.
        QCOMPARE(HaveSameSizeAndCRC32(path, path), complete);
        // A failed read taken for zero bytes of content would match the empty file; this
        // comparison rules that out.
        QCOMPARE(HaveSameSizeAndCRC32(path, NativePath(PathOf(QStringLiteral("empty.bin")))), complete);
    }

    void linkIsFollowed()
    {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a .lnk shortcut on Windows, a file that is read as itself");
#endif
        const QByteArray bytes = RandomBytes(40000, 3);
        const QString target = WriteFile(PathOf(QStringLiteral("linked.bin")), bytes);
        const QString link = PathOf(QStringLiteral("link.bin"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(HaveSameSizeAndCRC32(NativePath(link), NativePath(target)));
        // Shows that the link's contents are compared, not that a link matches whatever it is
        // given.
        QVERIFY(!HaveSameSizeAndCRC32(NativePath(link), NativePath(PathOf(QStringLiteral("empty.bin")))));
    }

    void fileOpenForWritingElsewhere()
    {
        const QByteArray bytes = RandomBytes(50000, 5);
        const QString path = WriteFile(PathOf(QStringLiteral("shared.bin")), bytes);
        const QString copy = WriteFile(PathOf(QStringLiteral("shared copy.bin")), bytes);
        // The writer stays open during the comparison. On Windows, a reader that doesn't share
        // write access would be refused the file.
        QFile writer(path);
        QVERIFY(writer.open(QIODevice::ReadWrite));
        QVERIFY(HaveSameSizeAndCRC32(NativePath(path), NativePath(copy)));
    }

    void unreadableFile()
    {
#ifdef Q_OS_WIN
        // Qt's permissions set only the read-only attribute on Windows; a file that another
        // program holds open without sharing it can't be read.
        QTemporaryDir dir;
        const QString path = WriteFile(dir.filePath(QStringLiteral("locked.bin")), RandomBytes(1000, 9));
        const QString copy = WriteFile(dir.filePath(QStringLiteral("copy.bin")), RandomBytes(1000, 9));
        QVERIFY(!path.isEmpty() && !copy.isEmpty());
        // Share mode 0 refuses every other open of the file until the handle is closed.
        const HANDLE holder = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                            GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(holder != INVALID_HANDLE_VALUE);
        // Checked only after CloseHandle: a failing QVERIFY leaves the slot at once and would keep
        // the file locked.
        const bool same = HaveSameSizeAndCRC32(NativePath(path), NativePath(copy));
        ::CloseHandle(holder);
        QVERIFY(!same);
#else
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
        // Has to live until the end of the slot, since the comparisons below depend on permissions
        // being applied.
        const UnprivilegedAccess access;
        if (!access.PermissionsApply())
            QSKIP("the superuser reads every file, and its file access can't be limited here");
        // Both files get the same bytes, so only the failure to read one can make them differ.
        const QString path = WriteFile(dir.filePath(QStringLiteral("locked.bin")), RandomBytes(1000, 9));
        const QString copy = WriteFile(dir.filePath(QStringLiteral("copy.bin")), RandomBytes(1000, 9));
        QVERIFY(!path.isEmpty() && !copy.isEmpty());
        // Leaves the owner the right to write but not to read.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));

        QVERIFY(!HaveSameSizeAndCRC32(NativePath(path), NativePath(copy)));
        QVERIFY(!HaveSameSizeAndCRC32(NativePath(copy), NativePath(path)));
#endif
    }
};

QTEST_APPLESS_MAIN(TestCrc32)
#include "tst_crc32.moc"
