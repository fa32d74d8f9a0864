/*
 * Finds the version text an executable carries, through the version API on Windows and through a
 * marked text block elsewhere. There the file is mapped, FindBlock cuts out what lies between the
 * markers, and FileVersionFromBlock tries the listed translations in turn. A failure on the way,
 * such as a path that is no file or a missing entry, ends in an empty string.
 */
#include "platform/version_resource.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelq {

namespace {

// Built at run time, so that the reader's own code holds no copy of a marker to be found.
QByteArray Marker(const char *which) { return QByteArray("<<ZELQ-VERSIONINFO-") + which + ">>"; }

// The Windows reader lays this struct over the resource's translation array, so the order and the
// 16-bit width of the fields must stay.
struct Translation {
    quint16 language;
    quint16 codePage;
};

QList<Translation> ReadTranslations(const QList<QByteArray> &lines)
{
    QList<Translation> translations;
    for (const QByteArray &line : lines) {
        if (!line.startsWith("Translation="))
            continue;
        // mid(12) drops "Translation="; "0409 04b0;0407 04b0" then gives two pairs. A malformed
        // pair is skipped and the others still count.
        for (const QByteArray &pair : line.mid(12).split(';')) {
            const QList<QByteArray> parts = pair.trimmed().split(' ');
            bool languageOk = false;
            bool codePageOk = false;
            if (parts.size() != 2)
                continue;
            const uint language = parts[0].toUInt(&languageOk, 16);
            const uint codePage = parts[1].toUInt(&codePageOk, 16);
            if (languageOk && codePageOk && language <= 0xFFFF && codePage <= 0xFFFF)
                translations.append({quint16(language), quint16(codePage)});
        }
    }
    return translations;
}

} // namespace

#ifdef Q_OS_WIN

QString VersionResource::FileVersion(const QString &executablePath)
{
    if (executablePath.isEmpty() || !QFileInfo(executablePath).isFile())
        return {};
    const auto path = reinterpret_cast<const wchar_t *>(executablePath.utf16());
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return {};
    QByteArray data(int(size), Qt::Uninitialized);
    if (!GetFileVersionInfoW(path, 0, size, data.data()))
        return {};
    const Translation *translations = nullptr;
    UINT translationBytes = 0;
    if (!VerQueryValueW(data.constData(), L"\\VarFileInfo\\Translation", (LPVOID *)&translations, &translationBytes))
        return {};
    // The size is in bytes: 8 bytes hold two translations of 4.
    for (UINT i = 0; i < translationBytes / sizeof(Translation); ++i) {
        // Language 0x409 and code page 0x4b0 ask for \StringFileInfo\040904b0\FileVersion.
        const QString query = QStringLiteral("\\StringFileInfo\\%1%2\\FileVersion")
                                  .arg(translations[i].language, 4, 16, QLatin1Char('0'))
                                  .arg(translations[i].codePage, 4, 16, QLatin1Char('0'));
        wchar_t *value = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data.constData(), reinterpret_cast<const wchar_t *>(query.utf16()), (LPVOID *)&value,
                           &length)
            && value)
            return QString::fromWCharArray(value, length > 0 ? int(length) - 1 : 0);
    }
    return {};
}

#else

QString VersionResource::FileVersion(const QString &executablePath)
{
    if (executablePath.isEmpty() || !QFileInfo(executablePath).isFile())
        return {};
    QFile file(executablePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return {};
    const QByteArrayView bytes(reinterpret_cast<const char *>(mapped), file.size());
    return FileVersionFromBlock(FindBlock(bytes));
}

#endif

QByteArray VersionResource::FindBlock(QByteArrayView executableBytes)
{
    const QByteArray begin = Marker("BEGIN");
    const QByteArray end = Marker("END");
    const qsizetype start = executableBytes.indexOf(begin);
    if (start < 0)
        return {};
    // The search begins at the first marker, so an end marker standing before it is passed over.
    const qsizetype stop = executableBytes.indexOf(end, start);
    if (stop < 0)
        return {};
    const qsizetype from = start + begin.size();
    // The result is a copy, so it outlives the file mapping that the caller's view points into.
    return executableBytes.sliced(from, stop - from).toByteArray();
}

QString VersionResource::FileVersionFromBlock(QByteArrayView block)
{
    const QList<QByteArray> lines = block.toByteArray().split('\n');
    // The translations' order decides, not that of the table lines: the first one with a
    // FileVersion wins even if its line stands later in the block.
    for (const Translation &translation : ReadTranslations(lines)) {
        // 0x409 and 0x4b0 become "040904b0". The digits are lower case, as the line's table name
        // is made below.
        const QByteArray table = QByteArray::number(translation.language, 16).rightJustified(4, '0')
                                 + QByteArray::number(translation.codePage, 16).rightJustified(4, '0');
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0 || line.left(colon).trimmed().toLower() != table)
                continue;
            const QByteArray entry = line.mid(colon + 1);
            // Trimming also takes off the \r that a block with CRLF line ends leaves after the
            // split.
            if (entry.startsWith("FileVersion="))
                return QString::fromUtf8(entry.mid(12)).trimmed();
        }
    }
    return {};
}

} // namespace zelq
