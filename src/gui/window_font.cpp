#include "gui/window_font.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

#include <optional>

namespace zelq {

namespace {

const QString kTahoma = QStringLiteral("Tahoma");
// Where Debian's fonts-wine keeps its Tahoma.
const QString kFreeTahomaFolder = QStringLiteral("/usr/share/wine/fonts/");

// The big-endian 16-bit value at `offset` of `data`, changed by `change`, when it lies inside.
template <typename Change>
void ChangeWord(QByteArray &data, qsizetype offset, Change change)
{
    if (offset < 0 || offset + 2 > data.size())
        return;
    uchar *at = reinterpret_cast<uchar *>(data.data()) + offset;
    qToBigEndian<quint16>(change(qFromBigEndian<quint16>(at)), at);
}

// The offset of the TrueType table `tag` in `font`, or -1.
qsizetype TableOffset(const QByteArray &font, const char *tag)
{
    const auto *bytes = reinterpret_cast<const uchar *>(font.constData());
    if (font.size() < 12)
        return -1;
    const int tables = qFromBigEndian<quint16>(bytes + 4);
    for (int table = 0; table < tables && 12 + 16 * (table + 1) <= font.size(); ++table) {
        const qsizetype record = 12 + 16 * table;
        if (font.mid(record, 4) == tag)
            return qFromBigEndian<quint32>(bytes + record + 8);
    }
    return -1;
}

// fonts-wine's bold Tahoma has Tahoma Bold's advances but strokes of the regular weight. Made
// to call itself semi-bold, it is still the face chosen for bold text, and the font engine
// thickens its strokes itself while keeping its advances.
QByteArray WithThickenedStrokes(QByteArray font)
{
    constexpr quint16 kSemiBold = 600;
    constexpr quint16 kMacStyleBold = 0x1;
    constexpr quint16 kSelectionBold = 0x20;
    if (const qsizetype head = TableOffset(font, "head"); head >= 0)
        ChangeWord(font, head + 44, [](quint16 style) { return quint16(style & ~kMacStyleBold); });
    if (const qsizetype os2 = TableOffset(font, "OS/2"); os2 >= 0) {
        ChangeWord(font, os2 + 4, [](quint16) { return kSemiBold; });
        ChangeWord(font, os2 + 62, [](quint16 selection) { return quint16(selection & ~kSelectionBold); });
    }
    return font;
}

void RegisterFreeTahomaIfNeeded()
{
    static const bool done = [] {
        if (QFontDatabase::hasFamily(kTahoma))
            return true;
        QFontDatabase::addApplicationFont(kFreeTahomaFolder + QStringLiteral("tahoma.ttf"));
        QFile bold(kFreeTahomaFolder + QStringLiteral("tahomabd.ttf"));
        if (bold.open(QIODevice::ReadOnly))
            QFontDatabase::addApplicationFontFromData(WithThickenedStrokes(bold.readAll()));
        return true;
    }();
    Q_UNUSED(done);
}

std::optional<QFont> &SavedDesktopFont()
{
    static std::optional<QFont> font;
    return font;
}

} // namespace

QFont ProgramFont()
{
    RegisterFreeTahomaIfNeeded();
    QFont font;
    font.setFamilies({kTahoma, QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    return font;
}

void UseProgramFontEverywhere()
{
    if (!SavedDesktopFont())
        SavedDesktopFont() = QApplication::font();
    // Without a class name this also drops the platform's fonts for message boxes, menus
    // and tooltips.
    QApplication::setFont(ProgramFont());
}

QFont DesktopFont() { return SavedDesktopFont().value_or(QApplication::font()); }

} // namespace zelq
