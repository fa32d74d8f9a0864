/*
 * Checks the reading, changing and saving of an INI configuration file. The slots parse bytes in
 * memory, or load a file from a temporary folder, then read values with a default or write one and
 * compare the serialized bytes with the expected ones. The larger tables sit in _data slots, whose
 * rows Qt Test feeds one by one to the slot of the same name. Saving is tried on a normal folder,
 * a missing one, a read-only one and under a file size limit, with the error text and the files
 * left behind checked. The 8-bit encoding is a setting of the whole process, so it is put back
 * after each test.
 */
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

#include "core/settings/ini_file.h"
#include "core/text/code_page.h"
#include "file_bytes.h"
#include "unprivileged_access.h"

using namespace zelq;
using zelq::test::ReadFile;
using zelq::test::WriteFile;

namespace {

const QString kSection = QStringLiteral("Settings");
// Stands for "key not found". None of the test files contains it, so it can't be confused with a
// value that was read.
const QString kMissing = QStringLiteral("<default>");

// Writes the mark FF FE and then each UTF-16 unit low byte first: и, U+0438, becomes 38 04. Units
// are copied without any check, so a lone surrogate passes through as well.
QByteArray Utf16LittleEndian(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The same with the high byte first, after the mark FE FF: U+0438 becomes 04 38.
QByteArray Utf16BigEndian(const QString &text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

// The result of a save as one text: the error, or "saved".
QString SaveResult(const IniFile &ini)
{
    // As text, an unexpected error shows up in the QCOMPARE message instead of a bare false.
    const Result<> saved = ini.Save();
    return saved.Ok() ? QStringLiteral("saved") : saved.Error();
}

// Turns the optional into text, so that a failed comparison prints both sides and a missing number
// differs from every real one, 0 included.
QString Describe(std::optional<int> number) { return number ? QString::number(*number) : QStringLiteral("no number"); }

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and data row, also when a check has failed and left the slot early.
    // Without it, a code page set by one test would decide how the following ones read 8-bit text.
    void cleanup() { CodePage::ResetToSystem(); }

    void readString_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty file") << QByteArray() << QStringLiteral("PackDir") << kMissing;
        QTest::newRow("section missing") << QByteArray("[Other]\r\nPackDir=/x\r\n") << QStringLiteral("PackDir")
                                         << kMissing;
        QTest::newRow("key missing") << QByteArray("[Settings]\r\nUnpackDir=/x\r\n") << QStringLiteral("PackDir")
                                     << kMissing;
        // An entry above the first section header belongs to no section, and the header that
        // follows doesn't claim it.
        QTest::newRow("key before any section")
            << QByteArray("PackDir=/x\r\n[Settings]\r\n") << QStringLiteral("PackDir") << kMissing;
        QTest::newRow("key of the next section")
            << QByteArray("[Settings]\r\n[Other]\r\nPackDir=/x\r\n") << QStringLiteral("PackDir") << kMissing;
        QTest::newRow("commented out") << QByteArray("[Settings]\r\n;PackDir=/x\r\n") << QStringLiteral("PackDir")
                                       << kMissing;
        QTest::newRow("line without equals")
            << QByteArray("[Settings]\r\nPackDir\r\n") << QStringLiteral("PackDir") << kMissing;
        QTest::newRow("names in other letter case")
            << QByteArray("[sETTINGS]\r\npackdir=/x\r\n") << QStringLiteral("PackDir") << QStringLiteral("/x");
        // An entry that is present but empty must win over the default. QString() compares equal
        // to any empty string, so this row doesn't tell null from empty.
        QTest::newRow("empty value is no default")
            << QByteArray("[Settings]\r\nPackDir=\r\n") << QStringLiteral("PackDir") << QString();
        // Blanks and tabs are dropped inside the brackets, around the key and at both ends of the
        // value, but the blank within "/x y" stays.
        QTest::newRow("blanks around names and value") << QByteArray(" [ Settings ] \r\n\t PackDir = /x y \t\r\n")
                                                       << QStringLiteral("PackDir") << QStringLiteral("/x y");
        // Only the first equals sign separates key from value.
        QTest::newRow("equals sign in the value")
            << QByteArray("[Settings]\r\nPackDir=a=b\r\n") << QStringLiteral("PackDir") << QStringLiteral("a=b");
        QTest::newRow("quotes kept") << QByteArray("[Settings]\r\nPackDir=\"/x\"\r\n") << QStringLiteral("PackDir")
                                     << QStringLiteral("\"/x\"");
        // With duplicates, the first entry counts and later ones are ignored.
        QTest::newRow("first of two keys") << QByteArray("[Settings]\r\nPackDir=1\r\nPackDir=2\r\n")
                                           << QStringLiteral("PackDir") << QStringLiteral("1");
        QTest::newRow("LF line ends") << QByteArray("[Settings]\nA=1\nPackDir=/x\n") << QStringLiteral("PackDir")
                                      << QStringLiteral("/x");
        // A lone CR ends a line too; otherwise the whole file would be one line and the key would
        // not be found.
        QTest::newRow("CR line ends") << QByteArray("[Settings]\rA=1\rPackDir=/x\r") << QStringLiteral("PackDir")
                                      << QStringLiteral("/x");
        QTest::newRow("no final line end")
            << QByteArray("[Settings]\r\nPackDir=/x") << QStringLiteral("PackDir") << QStringLiteral("/x");
#ifndef Q_OS_WIN
        // The 8-bit encoding of Linux is UTF-8; the Windows code pages have tests of their own below.
        QTest::newRow("UTF-8 text") << QByteArray("[Settings]\r\nPackDir=/игра\r\n") << QStringLiteral("PackDir")
                                    << QStringLiteral("/игра");
#endif
        // 2047 characters is the longest value returned whole.
        QTest::newRow("value of 2047 characters")
            << ("[Settings]\r\nPackDir=" + QByteArray(2047, 'a')) << QStringLiteral("PackDir") << QString(2047, u'a');
        // The value has 2049 characters, and the reader returns the first 2047, without "bc".
        QTest::newRow("longer value cut") << ("[Settings]\r\nPackDir=" + QByteArray(2047, 'a') + "bc\r\n")
                                          << QStringLiteral("PackDir") << QString(2047, u'a');
        // The byte order mark selects the encoding, whatever 8-bit code page is set.
        QTest::newRow("UTF-16 little endian") << Utf16LittleEndian(QStringLiteral("[settings]\r\nPackDir=/игра\r\n"))
                                              << QStringLiteral("PackDir") << QStringLiteral("/игра");
        QTest::newRow("UTF-16 big endian") << Utf16BigEndian(QStringLiteral("[Settings]\nPackDir=/игра"))
                                           << QStringLiteral("PackDir") << QStringLiteral("/игра");
    }
    void readString()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(IniFile::Parse(contents).ReadString(kSection, key, kMissing), expected);
    }

    void missingFileGivesDefaults()
    {
        // Loading a missing file is no error: it gives an object without entries, so each read
        // falls back to its default.
        const IniFile ini = IniFile::Load(QStringLiteral("/nonexistent/zelq.cfg"));
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("PackDir"), kMissing), kMissing);
        QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("UserLang"), 7), 7);
        QCOMPARE(ini.ReadBool(kSection, QStringLiteral("CheckCRC"), true), true);
    }

    void integerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("expected");
        // The text is both the input and the name of the row, so a failure names the input that
        // caused it.
        const auto row = [](const char *text, std::optional<int> value) {
            QTest::newRow(text) << QString::fromUtf8(text) << value;
        };
        row("0", 0);
        row("12", 12);
        row("-1", -1);
        row("+3", 3);
        // Leading blanks are skipped, though a tab is not, as a later row shows.
        row(" 12", 12);
        row("  -7", -7);
        // Leading zeros don't switch to octal: 007 is plain 7.
        row("007", 7);
        row("0x1", 1);
        row("0X1f", 31);
        // Hexadecimal may be marked by $, x, X, 0x or 0X, and a sign stands before the mark.
        row("$10", 16);
        row("x10", 16);
        row("X10", 16);
        row("-0x10", -16);
        row("-$10", -16);
        row(" 0x10", 16);
        row("$7FFFFFFF", 2147483647);
        row("2147483647", 2147483647);
        // The smallest int is written as a difference because 2147483648 alone doesn't fit an int.
        row("-2147483648", -2147483647 - 1);
        // The limit depends on the sign: 80000000 hexadecimal is 2147483648, which fits only when
        // negated. Without the minus it is refused below and doesn't wrap to a negative number.
        row("-$80000000", -2147483647 - 1);
        row("", std::nullopt);
        row(" ", std::nullopt);
        row("true", std::nullopt);
        // A trailing blank makes the text invalid here. In a file it does no harm, since reading a
        // value strips the blanks around it first.
        row("12 ", std::nullopt);
        row("1 2", std::nullopt);
        row("+", std::nullopt);
        row("-", std::nullopt);
        row("--1", std::nullopt);
        row("+-1", std::nullopt);
        row("- 1", std::nullopt);
        // A prefix or a sign without digits is no number, not zero.
        row("0x", std::nullopt);
        row("$", std::nullopt);
        row("0x1g", std::nullopt);
        row("1e3", std::nullopt);
        row("1.0", std::nullopt);
        row("\t1", std::nullopt);
        // One beyond either end of the range gives no number; the result is neither clamped nor
        // wrapped.
        row("2147483648", std::nullopt);
        row("-2147483649", std::nullopt);
        row("$80000000", std::nullopt);
        row("99999999999999999999999", std::nullopt);
        // Unicode counts these characters as digits, but the parser takes only ASCII ones.
        QTest::newRow("digits of another script") << QStringLiteral("\u0661") << std::optional<int>();
        QTest::newRow("full-width digit") << QStringLiteral("\uFF11") << std::optional<int>();
    }
    void integerText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(Describe(ParseProfileInteger(text)), Describe(expected));
    }

    void integerAndBooleanValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        // The integer default is 42 and the boolean default false.
        QTest::newRow("one") << QByteArray("K=1") << 1 << true;
        QTest::newRow("zero") << QByteArray("K=0") << 0 << false;
        // Any number other than 0 reads as true, negative ones included.
        QTest::newRow("two") << QByteArray("K=2") << 2 << true;
        QTest::newRow("minus one") << QByteArray("K=-1") << -1 << true;
        QTest::newRow("hex one") << QByteArray("K=0x1") << 1 << true;
        QTest::newRow("dollar hex") << QByteArray("K=$10") << 16 << true;
        QTest::newRow("blanks around") << QByteArray("K =  12  ") << 12 << true;
        // Booleans are read as numbers, so the word "true" is no value and both reads return their
        // defaults.
        QTest::newRow("word true") << QByteArray("K=true") << 42 << false;
        QTest::newRow("empty") << QByteArray("K=") << 42 << false;
        // 4294967297 is 2^32 + 1. Cut to 32 bits it would read as 1 and true; expecting 42 and
        // false shows that overflow falls back to the defaults.
        QTest::newRow("overflow") << QByteArray("K=4294967297") << 42 << false;
        QTest::newRow("missing") << QByteArray("L=1") << 42 << false;
    }
    void integerAndBooleanValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        const IniFile ini = IniFile::Parse("[Settings]\r\n" + line + "\r\n");
        QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("K"), 42), integer);
        QCOMPARE(ini.ReadBool(kSection, QStringLiteral("K"), false), boolean);
    }

    void writeKeepsEverythingElse_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // Holds a comment, a blank line and a PackDir entry in another section, all of which a
        // write to [Settings] must leave alone.
        const QByteArray others = "; made by hand\r\n[Other]\r\nPackDir=keep\r\n\r\n";
        QTest::newRow("fresh file") << QByteArray() << QStringLiteral("PackDir") << QStringLiteral("/x")
                                    << QByteArray("[Settings]\r\nPackDir=/x\r\n");
        // The replaced line is rebuilt as key=value: " packdir = old " loses its blanks but keeps
        // the file's spelling of the key. Its neighbour "unknown = 5" keeps its blanks, and the
        // last line its LF.
        QTest::newRow("replaced where it stands")
            << (others + "[settings]\r\nunknown = 5\r\n packdir = old \r\nTail=1\n") << QStringLiteral("PackDir")
            << QStringLiteral("/new") << (others + "[settings]\r\nunknown = 5\r\npackdir=/new\r\nTail=1\n");
        QTest::newRow("replaced keeping its LF")
            << QByteArray("[Settings]\nPackDir=old\nZ=1") << QStringLiteral("PackDir") << QStringLiteral("/new")
            << QByteArray("[Settings]\nPackDir=/new\nZ=1");
        // The new entry goes directly after A=1, ahead of the blank line, so the gap before the
        // next section survives.
        QTest::newRow("added after the section's last entry")
            << QByteArray("[Settings]\r\nA=1\r\n\r\n[Other]\r\n") << QStringLiteral("PackDir") << QStringLiteral("/x")
            << QByteArray("[Settings]\r\nA=1\r\nPackDir=/x\r\n\r\n[Other]\r\n");
        // The unfinished last line has to be ended first, or the new entry would run into it as
        // "A=1PackDir=/x". Added line ends are CRLF even where the file uses LF.
        QTest::newRow("added to a last line without its end")
            << QByteArray("[Settings]\nA=1") << QStringLiteral("PackDir") << QStringLiteral("/x")
            << QByteArray("[Settings]\nA=1\r\nPackDir=/x\r\n");
        QTest::newRow("section added at the end")
            << (others + "X=1") << QStringLiteral("PackDir") << QStringLiteral("/x")
            << (others + "X=1\r\n[Settings]\r\nPackDir=/x\r\n");
        // The length of 35 is given because the data contains a NUL, at which the array would
        // otherwise end. The junk bytes must come back unchanged although they need not be valid
        // text.
        QTest::newRow("bytes outside the code page kept")
            << QByteArray("[Settings]\r\nJunk=\x80\x81\xFF\x00\x01\r\nPackDir=1\r\n", 35) << QStringLiteral("PackDir")
            << QStringLiteral("2") << QByteArray("[Settings]\r\nJunk=\x80\x81\xFF\x00\x01\r\nPackDir=2\r\n", 35);
        // Only "/x" is stored. Were the rest written too, one value could add a section header and
        // a CheckCRC entry to the file.
        QTest::newRow("value ends at a line break")
            << QByteArray("[Settings]\r\nPackDir=old\r\n") << QStringLiteral("PackDir")
            << QStringLiteral("/x\n[Settings]\r\nCheckCRC=1") << QByteArray("[Settings]\r\nPackDir=/x\r\n");
        // The key is passed in lower case, while the file's own spelling, PackDir, stays.
        QTest::newRow("UTF-16 stays UTF-16")
            << Utf16LittleEndian(QStringLiteral(";к\r\n[Settings]\r\nPackDir=old\r\n")) << QStringLiteral("packdir")
            << QStringLiteral("/игра") << Utf16LittleEndian(QStringLiteral(";к\r\n[Settings]\r\nPackDir=/игра\r\n"));
        QTest::newRow("UTF-16 big endian stays so")
            << Utf16BigEndian(QStringLiteral("[Other]")) << QStringLiteral("PackDir") << QStringLiteral("/x")
            << Utf16BigEndian(QStringLiteral("[Other]\r\n[Settings]\r\nPackDir=/x\r\n"));
        // The single byte after the last full unit can't be decoded. It is held apart and written
        // again after the added entry; left in the middle, it would shift every later unit by one
        // byte.
        QTest::newRow("UTF-16 odd last byte stays last")
            << (Utf16LittleEndian(QStringLiteral("[Settings]\r\n")) + 'z') << QStringLiteral("PackDir")
            << QStringLiteral("/x") << (Utf16LittleEndian(QStringLiteral("[Settings]\r\nPackDir=/x\r\n")) + 'z');
    }
    void writeKeepsEverythingElse()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        IniFile ini = IniFile::Parse(before);
        ini.WriteString(kSection, key, value);
        // Compares the whole file, so a change to any untouched byte fails the row too.
        QCOMPARE(ini.Serialize(), after);
    }

    void integersAndBooleansWritten()
    {
        IniFile ini = IniFile::Parse({});
        ini.WriteInteger(kSection, QStringLiteral("UserLang"), -1);
        ini.WriteBool(kSection, QStringLiteral("CheckCRC"), true);
        ini.WriteBool(kSection, QStringLiteral("UserPath"), false);
        // Booleans are written as 1 and 0, and new entries follow in the order of the calls.
        QCOMPARE(ini.Serialize(), QByteArray("[Settings]\r\nUserLang=-1\r\nCheckCRC=1\r\nUserPath=0\r\n"));
    }

    void newFileUsesTheCodePage()
    {
        // И, г, р and а are C8, E3, F0 and E0 in this code page, which the expected bytes spell
        // out. The page must still be set for the read back below.
        CodePage::SetAnsi("windows-1251");
        IniFile ini = IniFile::Parse({});
        ini.WriteString(kSection, QStringLiteral("PackDir"), QStringLiteral("C:\\Игра"));
        QCOMPARE(ini.Serialize(), QByteArray("[Settings]\r\nPackDir=C:\\\xC8\xE3\xF0\xE0\r\n"));
        QCOMPARE(IniFile::Parse(ini.Serialize()).ReadString(kSection, QStringLiteral("PackDir"), kMissing),
                 QStringLiteral("C:\\Игра"));
    }

    // A name that the code page can't hold would come back as question marks.
    void textOutsideTheCodePageTurnsTheFileUtf16()
    {
        // This page has é, as E9, but no Cyrillic letters, so the new value can't be stored in it.
        CodePage::SetAnsi("windows-1252");
        IniFile ini = IniFile::Parse("; caf\xE9\r\n[Settings]\r\nA=1\r\n");
        ini.WriteString(kSection, QStringLiteral("PackDir"), QStringLiteral("/Игра"));
        // The whole file changes its encoding, not just the new line: the old é is decoded by the
        // code page and written again as UTF-16 with its mark.
        QCOMPARE(ini.Serialize(),
                 Utf16LittleEndian(QStringLiteral("; café\r\n[Settings]\r\nA=1\r\nPackDir=/Игра\r\n")));
    }

    void untouchedContentsSerializeUnchanged_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // Each line keeps its own kind of end; a common one for the file would alter these bytes.
        QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd\r\r\n\n");
        // Half of a byte order mark is no mark, and the byte must stay as it is.
        QTest::newRow("lone FE") << QByteArray("\xFE");
        // Seven bytes: the mark, two full units and a "]" that lacks its second byte. The length
        // is given because of the NULs.
        QTest::newRow("UTF-16 odd count") << QByteArray("\xFF\xFE[\0S\0]", 7);
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[Settings]\r\nA=1\r\n");
    }
    void untouchedContentsSerializeUnchanged()
    {
        QFETCH(QByteArray, contents);
        QCOMPARE(IniFile::Parse(contents).Serialize(), contents);
    }

    void saveWritesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gui.cfg"));
        QVERIFY(WriteFile(path, "; mine\n[Settings]\nPackDir=old\n"));
        IniFile ini = IniFile::Load(path);
        ini.WriteString(kSection, QStringLiteral("PackDir"), QStringLiteral("/new"));
        QCOMPARE(SaveResult(ini), QStringLiteral("saved"));
        QCOMPARE(ReadFile(path), QByteArray("; mine\n[Settings]\nPackDir=/new\n"));
        // The configuration file must be alone afterwards, with no temporary file left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("gui.cfg")});
    }

    void saveFailureNamesTheFile()
    {
        QTemporaryDir dir;
        // Run as root, a read-only folder is still writable, so the folder is missing instead.
        const QString path = dir.filePath(QStringLiteral("missing/gui.cfg"));
        // Loading from the missing folder still works, so the failure comes from the save alone.
        IniFile ini = IniFile::Load(path);
        ini.WriteString(kSection, QStringLiteral("PackDir"), QStringLiteral("/x"));
        QCOMPARE(SaveResult(ini), QStringLiteral("Unable to write to ") + path);
    }

#ifdef Q_OS_LINUX
    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("fileWritable");
        QTest::newRow("writable file: rewritten where it stands") << true;
        QTest::newRow("read-only file: the save fails") << false;
    }

    // A folder that takes no new file: a writable configuration file is still saved, in place,
    // keeping its other lines; a read-only one is left as it was.
    void readOnlyFolder()
    {
        QFETCH(bool, fileWritable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gui.cfg"));
        // The old value is 20 characters longer than the new one, so a rewrite in place has to
        // shorten the file; otherwise old bytes would remain at its end.
        const QByteArray old = "; mine\r\n[Settings]\r\nPackDir=/a/much/longer/old/value\r\nCheckCRC=1\r\n";
        QVERIFY(WriteFile(path, old));
        // The rights are given to all users alike, so the outcome doesn't depend on which of them
        // the save runs as.
        QVERIFY(QFile::setPermissions(path, fileWritable ? QFileDevice::Permissions(0x6666)
                                                         : QFileDevice::Permissions(0x4444)));
        // No write permission for anyone: a save can neither create a temporary file here nor
        // rename one into place.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        IniFile ini = IniFile::Load(path);
        ini.WriteString(kSection, QStringLiteral("PackDir"), QStringLiteral("/new"));
        QString result;
        {
            // The limits apply to the save only; the block ends them before the folder's
            // permissions are changed back.
            UnprivilegedAccess unprivileged;
            QVERIFY(unprivileged.PermissionsApply());
            result = SaveResult(ini);
        }
        // Comes before the comparisons, which leave the slot when they fail. QTemporaryDir can
        // delete the file only from a folder that is writable again.
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        if (fileWritable) {
            QCOMPARE(result, QStringLiteral("saved"));
            QCOMPARE(ReadFile(path), QByteArray("; mine\r\n[Settings]\r\nPackDir=/new\r\nCheckCRC=1\r\n"));
        } else {
            QCOMPARE(result, QStringLiteral("Unable to write to ") + path);
            QCOMPARE(ReadFile(path), old);
        }
        // Hidden files are listed too, so a leftover whose name starts with a dot is noticed as
        // well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("gui.cfg")});
    }

#endif

    // A full disk in the middle of a save: the old file must stay as it was, and no
    // temporary file may be left beside it.
    void failedSaveLeavesTheOldFileWhole()
    {
#ifndef Q_OS_LINUX
        QSKIP("a full disk is made with the process's file size limit, which only Linux has");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gui.cfg"));
        const QByteArray old = "[Settings]\r\nPackDir=/old\r\n";
        QVERIFY(WriteFile(path, old));
        IniFile ini = IniFile::Load(path);
        // Makes the new contents far larger than the 4096 bytes allowed below, so the save is
        // bound to fail partway.
        ini.WriteString(kSection, QStringLiteral("PackDir"), QString(100000, u'x'));

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a write goes past the limit. Ignored, it
        // lets the write fail with an error that the save can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // one again without special rights.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString result = SaveResult(ini);
        // Limit and handler are restored before any check, since a failing QCOMPARE returns at
        // once and would leave the rest of the run, its log included, under the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(result, QStringLiteral("Unable to write to ") + path);
        QCOMPARE(ReadFile(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("gui.cfg")});
#endif
    }

    void badFilesLoad_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("readable"); // whether the [Settings] PackDir=/x lines can be found

        // The fixed seed gives the same noise on every run, so whether a row can be read doesn't
        // change from run to run.
        QRandomGenerator random(20240611);
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        // fillRange counts 32-bit words: 65536 bytes are 16384 of them. Both sizes divide by 4, so
        // no byte stays uninitialized.
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QByteArray big(10 * 1024 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
        // Starts with a line end, so that the section header begins a line of its own whatever
        // bytes stand before it.
        const QByteArray settings = "\r\n[Settings]\r\nPackDir=/x\r\n";

        QTest::newRow("random bytes") << noise << false;
        QTest::newRow("random bytes then settings") << (noise + settings) << true;
        QTest::newRow("10 MB then settings") << (big + settings) << true;
        QTest::newRow("100000-character line") << (QByteArray(100000, 'k') + settings) << true;
        QTest::newRow("100000-character value")
            << QByteArray("[Settings]\r\nPackDir=/x" + QByteArray(100000, 'v')) << true;
        // The length keeps the NULs in the data. The settings appended after these lines must
        // still be found.
        QTest::newRow("NULs") << (QByteArray("\0\0[Settings]\0\r\nPackDir\0=\0\r\n", 27) + settings) << true;
        QTest::newRow("only NULs") << QByteArray(1000, '\0') << false;
        QTest::newRow("lone FE") << QByteArray("\xFE") << false;
        QTest::newRow("UTF-16 mark then odd count") << QByteArray("\xFF\xFE\x5B\x00\x53") << false;
        QTest::newRow("UTF-16 settings then odd count")
            << (Utf16LittleEndian(QString::fromLatin1(settings)) + '\x01') << true;
        // Neither surrogate has its partner beside it. A decoder that put a replacement character
        // in their place would break the byte comparison in the test.
        QTest::newRow("lone surrogates") << Utf16BigEndian(QChar(0xD800) + QString::fromLatin1(settings)
                                                           + QChar(0xDC00))
                                         << true;
    }
    void badFilesLoad()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gui.cfg"));
        QVERIFY(WriteFile(path, contents));

        IniFile ini = IniFile::Load(path);
        const QString packDir = ini.ReadString(kSection, QStringLiteral("PackDir"), kMissing);
        // Only the beginning is compared, because the row with the very long value gets it back
        // cut.
        if (readable)
            QVERIFY(packDir.startsWith(QStringLiteral("/x")));
        else
            QCOMPARE(packDir, kMissing);
        QCOMPARE(ini.ReadBool(kSection, QStringLiteral("CheckCRC"), false), false);
        // Loading and reading must not alter anything, however broken the contents are.
        QCOMPARE(ini.Serialize(), contents);

        // A damaged file must also take a new entry: the section is added where none was found,
        // and the entry has to be readable after another parse.
        ini.WriteString(kSection, QStringLiteral("CheckCRC"), QStringLiteral("1"));
        QCOMPARE(IniFile::Parse(ini.Serialize()).ReadBool(kSection, QStringLiteral("CheckCRC"), false), true);
    }
};

// Creates a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
