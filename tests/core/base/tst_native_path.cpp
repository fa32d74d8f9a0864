/*
 * Checks the conversions between Qt text and std::filesystem paths in both directions. The byte
 * cases for DisplayPath are table rows and run only where a path is made of bytes; Windows skips
 * them and checks its UTF-16 form there and back instead.
 */
#include <QTest>

#include "core/base/native_path.h"

using namespace zelq;

class TestNativePath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Valid UTF-8 reads as it is; every byte that belongs to no valid character shows as \xNN,
    // so two different names never look alike.
    void displayPathEscapesWhatIsNoUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("/res/a.png") << QStringLiteral("/res/a.png");
        QTest::newRow("Cyrillic") << QByteArray("/res/\xD1\x8F\xD0\xB7.txt") << QStringLiteral("/res/яз.txt");
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
        // E9 would open a three-byte character, but the dot cannot continue it, so only E9 is
        // escaped.
        QTest::newRow("Latin-1") << QByteArray("caf\xE9.txt") << QStringLiteral("caf\\xE9.txt");
        // C0 AF is a two-byte spelling of the slash, which UTF-8 forbids. The literal is split
        // because the b would otherwise be read as a further hex digit.
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                      "b")
                                        << QStringLiteral("a\\xC0\\xAFb");
        // These bytes would decode to U+D800, half of a surrogate pair.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("\\xED\\xA0\\x80");
        QTest::newRow("cut short") << QByteArray("\xE2\x82.") << QStringLiteral("\\xE2\\x82.");
        // These four would decode to U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
        // Reading starts afresh after the stray byte, so D0 B0 still shows as a letter.
        QTest::newRow("valid after stray") << QByteArray("\xFF\xD0\xB0") << QStringLiteral("\\xFFа");
    }

    void displayPathEscapesWhatIsNoUtf8()
    {
#ifdef Q_OS_WIN
        QSKIP("names on Windows are UTF-16 text, never stray bytes");
#else
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(DisplayPath(std::filesystem::path(bytes.toStdString())), shown);
#endif
    }

#ifdef Q_OS_WIN
    void nativePathIsTheUtf16OfTheText()
    {
        const std::filesystem::path path = NativePath(u"C:\\игры\\out"_qs);
        QCOMPARE(path.native(), std::wstring(L"C:\\\u0438\u0433\u0440\u044B\\out"));
        QCOMPARE(DisplayPath(path), u"C:\\игры\\out"_qs);
    }
#else
    void nativePathIsTheUtf8OfTheText()
    {
        QCOMPARE(NativePath(QStringLiteral("/игры/out")).native(),
                 QByteArray("/\xD0\xB8\xD0\xB3\xD1\x80\xD1\x8B/out").toStdString());
    }
#endif
};

QTEST_APPLESS_MAIN(TestNativePath)
#include "tst_native_path.moc"
