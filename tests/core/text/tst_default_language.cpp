/*
 * Checks how a list of interface languages picks the index of the default language. Each row feeds
 * LanguageIndexFor one list: Russian in first place gives 0, anything else tried here, an empty
 * list included, gives 1.
 */
#include <QTest>

#include "core/text/default_language.h"

using namespace zelq;

class TestDefaultLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void languageIndex_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<int>("index");
        QTest::newRow("Russian in Russia") << QStringList{QStringLiteral("ru-RU")} << 0;
        QTest::newRow("Russian alone") << QStringList{QStringLiteral("ru")} << 0;
        QTest::newRow("Russian in Ukraine") << QStringList{QStringLiteral("ru-UA")} << 0;
        QTest::newRow("underscore form") << QStringList{QStringLiteral("ru_RU")} << 0;
        QTest::newRow("Ukrainian") << QStringList{QStringLiteral("uk-UA")} << 1;
        QTest::newRow("English") << QStringList{QStringLiteral("en-US")} << 1;
        // Only the first entry decides: German is ahead here, so the Russian behind it does not
        // count and the index is 1.
        QTest::newRow("Russian only second") << QStringList{QStringLiteral("de-DE"), QStringLiteral("ru-RU")} << 1;
        QTest::newRow("none") << QStringList() << 1;
        QTest::newRow("C locale") << QStringList{QStringLiteral("C")} << 1;
    }
    void languageIndex()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(int, index);
        QCOMPARE(LanguageIndexFor(uiLanguages), index);
    }
};

QTEST_GUILESS_MAIN(TestDefaultLanguage)
#include "tst_default_language.moc"
