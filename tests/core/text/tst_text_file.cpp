/*
 * Checks turning bytes into text and lines and back again. Bytes go through DecodeText, which also
 * tells the encoding, and then SplitLines; EncodeLines goes the other way and reports whether the
 * text survived without loss. Everything under the ANSI encoding depends on the code page, which
 * is shared state set before each test and put back after it.
 */
#include <QTest>

#include "core/text/code_page.h"
#include "core/text/text_file.h"

using namespace zelq;

class TestTextFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every data row as well, so the ANSI rows decode alike whatever code page the
    // machine uses.
    void init() { CodePage::SetAnsi("windows-1251"); }
    void cleanup() { CodePage::ResetToSystem(); }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("encoding");
        const int ansi = int(TextEncoding::Ansi);
        QTest::newRow("empty") << QByteArray() << QStringList() << ansi;
        QTest::newRow("crlf, trailing break adds nothing")
            << QByteArray("a\r\nb\r\n") << QStringList{u"a"_qs, u"b"_qs} << ansi;
        QTest::newRow("last line without break") << QByteArray("a\r\nb") << QStringList{u"a"_qs, u"b"_qs} << ansi;
        QTest::newRow("mixed line ends") << QByteArray("a\nb\rc\r\nd")
                                         << QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs} << ansi;
        // Only CR followed by LF makes one break; in the other order each character ends a line,
        // so an empty line lies between a and b.
        QTest::newRow("lf cr is two breaks")
            << QByteArray("a\n\rb") << QStringList{u"a"_qs, QString(), u"b"_qs} << ansi;
        QTest::newRow("empty line inside")
            << QByteArray("a\r\n\r\nb\r\n") << QStringList{u"a"_qs, QString(), u"b"_qs} << ansi;
        QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{QString()} << ansi;
        // The size is given because a QByteArray made from a plain literal would stop at the first
        // NUL.
        QTest::newRow("nul ends the text") << QByteArray("a\r\nb\0c\r\nd", 10) << QStringList{u"a"_qs, u"b"_qs} << ansi;
        QTest::newRow("ansi cyrillic") << QByteArray("\xC8\xE3\xF0\xE0") << QStringList{u"Игра"_qs} << ansi;
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF\xD0\x98\r\nx") << QStringList{u"И"_qs, u"x"_qs}
                                   << int(TextEncoding::Utf8Bom);
        QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFE\x18\x04\r\0\n\0x\0", 10) << QStringList{u"И"_qs, u"x"_qs}
                                       << int(TextEncoding::Utf16LeBom);
        QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\x04\x18\0\r\0x", 8) << QStringList{u"И"_qs, u"x"_qs}
                                       << int(TextEncoding::Utf16BeBom);
        QTest::newRow("utf-16 nul ends") << QByteArray("\xFF\xFEx\0\0\0y\0", 8) << QStringList{u"x"_qs}
                                         << int(TextEncoding::Utf16LeBom);
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(int, encoding);
        const DecodedText decoded = DecodeText(bytes);
        QCOMPARE(SplitLines(decoded.text), lines);
        QCOMPARE(int(decoded.encoding), encoding);
    }

    void encodeRoundTrips_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("ansi") << int(TextEncoding::Ansi);
        QTest::newRow("utf-8") << int(TextEncoding::Utf8Bom);
        QTest::newRow("utf-16 le") << int(TextEncoding::Utf16LeBom);
        QTest::newRow("utf-16 be") << int(TextEncoding::Utf16BeBom);
    }

    void encodeRoundTrips()
    {
        QFETCH(int, encoding);
        const QStringList lines{u"res\\gui\\*.*"_qs, QString(), u"res\\Игра.xml"_qs};
        bool lossless = false;
        // lossless starts false, so the check below passes only if EncodeLines sets it.
        const QByteArray bytes = EncodeLines(lines, TextEncoding(encoding), &lossless);
        QVERIFY(lossless);
        // The last line gets a break too, in the byte order of the encoding. SplitLines adds no
        // line for it, so three lines come back as three.
        QVERIFY(bytes.endsWith(encoding == int(TextEncoding::Utf16LeBom)   ? QByteArray("\r\0\n\0", 4)
                               : encoding == int(TextEncoding::Utf16BeBom) ? QByteArray("\0\r\0\n", 4)
                                                                           : QByteArray("\r\n")));
        const DecodedText decoded = DecodeText(bytes);
        QCOMPARE(int(decoded.encoding), encoding);
        QCOMPARE(SplitLines(decoded.text), lines);
    }

    void ansiReportsLoss()
    {
        bool lossless = true;
        // windows-1251 has no place for these two characters; the flag starts true, so the call
        // itself must clear it.
        EncodeLines({u"日本"_qs}, TextEncoding::Ansi, &lossless);
        QVERIFY(!lossless);
    }

    void missingFileGivesTheSystemText()
    {
        // The path does not exist, so the read fails; the message only has to be there, its
        // wording is not compared.
        const Result<TextLines> result = ReadTextLines(u"/nonexistent/zelq/listing"_qs);
        QVERIFY(!result.Ok());
        QVERIFY(!result.Error().isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_text_file.moc"
