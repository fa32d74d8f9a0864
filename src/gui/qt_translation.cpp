#include "gui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zelq {

namespace {

// Qt's Russian translation: where Qt keeps its translations, else beside the program.
QTranslator *RussianQtTexts()
{
    static QTranslator *translator = [] {
        auto *loaded = new QTranslator(QCoreApplication::instance());
        const QString file = QStringLiteral("qtbase_ru");
        if (!loaded->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            (void)loaded->load(file, QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
        return loaded;
    }();
    return translator;
}

} // namespace

void ApplyQtTranslation(int languageIndex)
{
    QTranslator *russian = RussianQtTexts();
    // Installing sends every widget a language change; only a real change is sent.
    static bool installed = false;
    const bool wanted = languageIndex == 0 && !russian->isEmpty();
    if (wanted == installed)
        return;
    installed = wanted;
    if (wanted)
        QCoreApplication::installTranslator(russian);
    else
        QCoreApplication::removeTranslator(russian);
}

} // namespace zelq
