#pragma once

#include <QString>

namespace zelq {

// Every text of the interface that depends on the language.
enum class TextId {
    // program-wide texts
    Unpacking,
    Of,
    BuildingTree,
    PathError,
    SearchDone,
    NoNewFiles,
    CompareFiles,
    AddPathCaption,
    AddPathPrompt,
    FailuresListed,
    RunsFailed,
    UnpackIncomplete,
    FilesKeptIn,
    KeptFolderName,
    EntryMatchesFiles,
    EntryMatchesFilesAndBytes,
    EntryMatchesNothing,
    PathIsPipe,
    PathIsDevice,
    PathIsNoFile,
    ListingLineHasNul,
    OwnFilesMoved,
    // main window
    MainGetContents,
    MainAddToListHint,
    MainUnpack,
    MainUnpackHint,
    MainCancel,
    MainSettings,
    MainSearchLabel,
    MainUnpackListLabel,
    MainContentTreeLabel,
    MainCompareMenuItem,
    MainOnlyChanged,
    MainOnlyChangedHint,
    MainChanges,
    MainChangesHint,
    MainNoChangesNote,
    // marks of the content tree
    MarkNew,
    MarkChanged,
    MarkHoldsChanges,
    MarkNewHint,
    MarkChangedHint,
    MarkHoldsChangesHint,
    // settings window
    SettingsLang,
    SettingsPackPath,
    SettingsUnpackPath,
    SettingsCompareFolder,
    SettingsUserPath,
    SettingsSaveChoice,
    SettingsCheckCRC,
    SettingsCheckCRCHint,
    SettingsBackupFiles,
    SettingsAutoTree,
    SettingsAutoUnpack,
    SettingsOpenFolder,
    // new files window
    DetailsCaption,
    // what changed window
    ChangesCaption,
    ChangesSummary,
    ChangesColumnChange,
    ChangesColumnSize,
    ChangesColumnPath,
    ChangeNew,
    ChangeChanged,
    ChangeRemoved,
    ChangesAddToList,
    ChangesAddToListHint,
    ChangesCopy,
    ChangesSave,
    ChangesSaveCaption,
    ChangesFoundAt,
    ChangesClear,
    ChangesClearHint,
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
inline QString sFailuresListed; // %1 failures listed of %2
inline QString sRunsFailed;     // %1 failed unpacker runs of %2
inline QString sUnpackIncomplete;
inline QString sFilesKeptIn;    // %1 the folder with the files that could not be put in place
inline QString sKeptFolderName; // that folder's name, before the time it was made
// The hint of an unpack-list entry: what it extracts from the loaded contents.
inline QString sEntryMatchesFiles;         // %1 files
inline QString sEntryMatchesFilesAndBytes; // %1 files, %2 bytes
inline QString sEntryMatchesNothing;
inline QString sListingLineHasNul; // %1 the line's number, %2 the listing file
// The words for what stands where a file belongs live beside the check that finds it
// (core/base/file_place.h); they are set here with the others.

void ApplyProgramTexts(int languageIndex);

} // namespace zelq
