#pragma once

#include <QStringList>

namespace zelq {

// The language index that the settings start from when they name none: 0 (Russian) when
// the first of `uiLanguages` (most preferred first, as "ru-RU") is Russian in any country,
// else 1 (English).
int LanguageIndexFor(const QStringList &uiLanguages);

// The language index for the user's interface language.
int GetDefaultLang();

} // namespace zelq
