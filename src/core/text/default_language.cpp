/*
 * Picks language 0 if the system's first interface language is Russian, otherwise 1, also for an
 * empty list.
 */
#include "core/text/default_language.h"

#include <QLocale>

namespace zelq {

int LanguageIndexFor(const QStringList &uiLanguages)
{
    const bool russian = !uiLanguages.isEmpty() && QLocale(uiLanguages.constFirst()).language() == QLocale::Russian;
    return russian ? 0 : 1;
}

int GetDefaultLang() { return LanguageIndexFor(QLocale::system().uiLanguages()); }

} // namespace zelq
