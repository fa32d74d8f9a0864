// Feeds arbitrary bytes to the configuration file reader as the contents of a file.
// Besides crashes and sanitizer findings it checks the reader's promises: a file that is
// only read is written back byte for byte, and a written value reads back unchanged.
#include <cstdint>
#include <cstdlib>

#include <QStringList>

#include "core/settings/ini_file.h"

namespace {

const QString kSection = QStringLiteral("Settings");

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    zelq::IniFile ini = zelq::IniFile::Parse(bytes);
    Require(ini.Serialize() == bytes);

    ini.ReadInteger(kSection, QStringLiteral("UserLang"), 1);
    for (const QString &key : {QStringLiteral("PackDir"), QStringLiteral("UnpackDir"), QStringLiteral("CompDir")})
        Require(ini.ReadString(kSection, key, QString()).size() <= zelq::IniFile::kMaxValueLength);
    for (const QString &key : {QStringLiteral("UserPath"), QStringLiteral("CheckCRC"), QStringLiteral("BackupFiles")})
        ini.ReadBool(kSection, key, false);
    zelq::ParseProfileInteger(QString::fromLatin1(bytes.left(64)));

    const QString value = QStringLiteral("/res unpack/новые");
    ini.WriteString(kSection, QStringLiteral("UnpackDir"), value);
    ini.WriteBool(kSection, QStringLiteral("NewKey"), true);
    const zelq::IniFile saved = zelq::IniFile::Parse(ini.Serialize());
    Require(saved.ReadString(kSection, QStringLiteral("UnpackDir"), QString()) == value);
    Require(saved.ReadBool(kSection, QStringLiteral("NewKey"), false));
    return 0;
}
