#pragma once

namespace zelq {

// Qt's own texts (the buttons of message and input boxes, the folder dialog) in the interface
// language: Qt's Russian translation for language index 0, Qt's built-in English for any
// other. Without an installed Russian translation they stay English.
void ApplyQtTranslation(int languageIndex);

} // namespace zelq
