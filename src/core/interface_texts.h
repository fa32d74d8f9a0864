#pragma once

#include <QString>

namespace zelq {

// Every text of the interface that depends on the language.
enum class TextId {
    // program-wide texts
    Unpacking, Of, BuildingTree, PathError, SearchDone, NoNewFiles, CompareFiles,
    AddPathCaption, AddPathPrompt, FailuresListed,
    // main window
    MainGetContents, MainAddToListHint, MainUnpack, MainUnpackHint, MainCancel, MainSettings,
    MainSearchLabel, MainUnpackListLabel, MainContentTreeLabel, MainCompareMenuItem,
    // settings window
    SettingsLang, SettingsPackPath, SettingsUnpackPath, SettingsCompareFolder, SettingsUserPath,
    SettingsSaveChoice, SettingsCheckCRC, SettingsCheckCRCHint, SettingsBackupFiles,
    SettingsAutoTree, SettingsAutoUnpack, SettingsOpenFolder,
    // new files window
    DetailsCaption,
};

// The language index of the settings: 0 is Russian, anything else English.
QString InterfaceText(TextId id, int languageIndex);

// The program-wide texts of the current language; empty until ApplyProgramTexts runs.
inline QString sUnpacking;
inline QString sOf;
inline QString sBuildingTree;
inline QString sPathError;
inline QString sSearchDone;
inline QString sNoNewFiles;
inline QString sCompareFiles;
inline QString sAddPathCaption;
inline QString sAddPathPrompt;
inline QString sFailuresListed;  // %1 failures listed of %2

void ApplyProgramTexts(int languageIndex);

} // namespace zelq
