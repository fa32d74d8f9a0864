/*
 * Keeps the interface's Russian and English wording in one constant table and picks a text by its
 * id and a language index. InterfaceText searches the table and returns the chosen column as a new
 * QString. ApplyProgramTexts runs that lookup for the program-wide texts and stores the results in
 * global strings, which code elsewhere can then read without an id or an index. The globals are
 * copies, so a change of language reaches them only when ApplyProgramTexts runs again with the new
 * index. Texts that have no global, such as those of the windows, come from InterfaceText
 * directly.
 */
#include "core/text/interface_texts.h"

#include <iterator>

#include "core/base/file_place.h"

namespace zelq {

namespace {

// One row per text, one column per language; a further language is one more column.
struct TextRow {
    // The key of the search. Rows are matched by this value and not by their position, so their
    // order need not follow the enum; if two rows had the same id, the first would win.
    TextId id;
    // Shown for index 0. %1, %2 and %3 are places for QString::arg to fill. Both columns of a row
    // must use the same ones with the same meaning, because the code that fills them doesn't look
    // at the language: ChangesSummary takes new, changed and removed counts in that order in
    // either.
    const char16_t *russian;
    // Shown for any index but 0, so an unexpected one such as -1 or 7 also ends up here.
    const char16_t *english;
};

// \r in the comparison warning starts its second line; \n in "Load contents" wraps the button.
constexpr TextRow kTexts[] = {
    {TextId::Unpacking, u"Извлечение", u"Unpacking"},
    {TextId::Of, u"из", u"of"},
    {TextId::BuildingTree, u"Построение дерева контента. Пожалуйста, подождите...",
     u"Building tree of contents. Please wait..."},
    {TextId::PathError, u"Ошибка! Убедитесь, что полный путь к директориям содержит только латинские символы.",
     u"Error! Make sure that only Latin symbols and no gaps are used in the full path to the folders."},
    {TextId::SearchDone, u"Поиск завершен. Начните с начала или измените критерий поиска.",
     u"End of find in tree of contents."},
    {TextId::NoNewFiles, u"Новых или изменившихся файлов не обнаружено!", u"New files are not found!"},
    {TextId::CompareFiles, u"Сравнение файлов", u"Compare files"},
    {TextId::AddPathCaption, u"Вручную добавить файл или директорию", u"Manual add user's file or path"},
    {TextId::AddPathPrompt, u"Пример: res\\*.xml", u"Example: res\\*.xml"},
    {TextId::FailuresListed, u"(показаны первые %1 из %2 ошибок)", u"(the first %1 of %2 failures are listed)"},
    {TextId::RunsFailed, u"Извлечено не всё: распаковщик завершился с ошибкой в %1 из %2 запусков:",
     u"Not everything was unpacked: the unpacker failed in %1 of %2 runs:"},
    {TextId::UnpackIncomplete, u"Распаковка неполная: сравнены только полученные файлы.",
     u"The unpack is incomplete: only the files that arrived were compared."},
    {TextId::FilesKeptIn, u"Файлы, которые не удалось поместить на место, сохранены в папке %1",
     u"The files that could not be put in place are kept in the folder %1"},
    {TextId::KeptFolderName, u"Не помещены на место", u"Not put in place"},
    {TextId::EntryMatchesFiles, u"Извлекает файлов: %1", u"Extracts %1 file(s)"},
    {TextId::EntryMatchesFilesAndBytes, u"Извлекает файлов: %1 (%2 байт)", u"Extracts %1 file(s), %2 bytes"},
    {TextId::EntryMatchesNothing, u"Не совпадает ни с одним файлом загруженного контента",
     u"Matches no file of the loaded contents"},
    {TextId::PathIsPipe, u"%1 — именованный канал, а не файл.", u"%1 is a named pipe, not a file."},
    {TextId::PathIsDevice, u"%1 — устройство, а не файл.", u"%1 is a device, not a file."},
    {TextId::PathIsNoFile, u"%1 — не обычный файл.", u"%1 is not a regular file."},
    {TextId::ListingLineHasNul, u"Строка %1 файла %2 содержит нулевой символ.",
     u"Line %1 of %2 holds a NUL character."},
    {TextId::OwnFilesMoved, u"В папку программы %1 нельзя записывать: её настройки и списки хранятся в папке %2",
     u"The program's folder %1 can't be written: its settings and lists are kept in %2"},

    {TextId::MainGetContents, u"Загрузить\nконтент", u"Load\ncontent"},
    {TextId::MainAddToListHint, u"Добавить в список задач распаковщика", u"Add selected elemet(-s) to unpack list"},
    {TextId::MainUnpack, u"Извлечь", u"Unpack"},
    {TextId::MainUnpackHint, u"ПКМ для выбора дополнительных опций", u"RMB to view additional unpack options"},
    {TextId::MainCancel, u"Отмена", u"Cancel"},
    {TextId::MainSettings, u"Настройки", u"Settings"},
    {TextId::MainSearchLabel, u"Поиск по дереву:", u"Search on tree:"},
    {TextId::MainUnpackListLabel, u"Список контента для распаковки:", u"List of content to unpack:"},
    {TextId::MainContentTreeLabel, u"Дерево запакованного контента:", u"Tree of packed content:"},
    {TextId::MainCompareMenuItem, u"Извлечь и сравнить с альтернативной папкой новых файлов",
     u"Unpack and compare with alternative folder"},
    {TextId::MainOnlyChanged, u"Изменения", u"Changes only"},
    {TextId::MainOnlyChangedHint, u"Показать в дереве только новые и измененные файлы",
     u"Show only the new and changed files in the tree"},
    {TextId::MainChanges, u"Что нового", u"What changed"},
    {TextId::MainChangesHint, u"Новые, измененные и удаленные файлы последнего изменения пакетов",
     u"New, changed and removed files of the last change of the packages"},
    {TextId::MainNoChangesNote, u"Новых и измененных файлов нет", u"No new or changed files"},

    {TextId::MarkNew, u"[новый]", u"[new]"},
    {TextId::MarkChanged, u"[изменен]", u"[changed]"},
    {TextId::MarkHoldsChanges, u"[есть изменения]", u"[has changes]"},
    {TextId::MarkNewHint, u"Новый файл при последнем изменении пакетов", u"New when the packages last changed"},
    {TextId::MarkChangedHint, u"Файл изменился при последнем изменении пакетов",
     u"Changed when the packages last changed"},
    {TextId::MarkHoldsChangesHint, u"Содержит новые или измененные файлы", u"Holds new or changed files"},

    {TextId::SettingsLang, u"Язык:", u"Language:"},
    {TextId::SettingsPackPath, u"Папка запакованного контента:", u"Packages directory:"},
    {TextId::SettingsUnpackPath, u"Папка для распакованного контента:", u"Output directory:"},
    {TextId::SettingsCompareFolder, u"Альтернативная папка новых файлов для сравнения:",
     u"Alternative new files directory for compare:"},
    {TextId::SettingsUserPath, u"Пользовательские папки:", u"Use custom path:"},
    {TextId::SettingsSaveChoice, u"Запомнить мой выбор контента для распаковки", u"Remember my choice of content"},
    {TextId::SettingsCheckCRC, u"Сохранять только новые и измененные файлы",
     u"Compare files and copy new files only in output path"},
    {TextId::SettingsCheckCRCHint,
     u"Для работы опции не удаляйте и не очищайте папку с предыдущим распакованным контеном\r"
     u"и обязательно используйте её же в качестве пути для планируемой распаковки!",
     u"Do NOT delete or clean directory with the previous unpacked content\r"
     u"and be sure to use it as the output path for new content!"},
    {TextId::SettingsBackupFiles, u"Сохранять копии изменных файлов (.bak)", u"Save copy of old files (.bak)"},
    {TextId::SettingsAutoTree, u"Загрузить дерево контента при старте программы",
     u"Build tree of content with start application"},
    {TextId::SettingsAutoUnpack, u"Начать распаковку при старте программы", u"Unpack content with start application"},
    {TextId::SettingsOpenFolder, u"По завершении открыть папку распакованного контента",
     u"Open output folder after unpacking"},

    {TextId::DetailsCaption, u"Список новых и измененных файлов", u"List of new files"},

    {TextId::ChangesCaption, u"Что изменилось в пакетах", u"What changed in the packages"},
    {TextId::ChangesSummary, u"Новых: %1, измененных: %2, удаленных: %3", u"New: %1, changed: %2, removed: %3"},
    {TextId::ChangesColumnChange, u"Изменение", u"Change"},
    {TextId::ChangesColumnSize, u"Размер", u"Size"},
    {TextId::ChangesColumnPath, u"Путь", u"Path"},
    {TextId::ChangeNew, u"новый", u"new"},
    {TextId::ChangeChanged, u"изменен", u"changed"},
    {TextId::ChangeRemoved, u"удален", u"removed"},
    {TextId::ChangesAddToList, u"В список", u"Add to list"},
    {TextId::ChangesAddToListHint, u"Добавить новые и измененные файлы в список распаковки",
     u"Add the new and changed files to the unpack list"},
    {TextId::ChangesCopy, u"Копировать", u"Copy"},
    {TextId::ChangesSave, u"Сохранить...", u"Save..."},
    {TextId::ChangesSaveCaption, u"Сохранить список изменений", u"Save the list of changes"},
    {TextId::ChangesFoundAt, u", обнаружены %1", u", found %1"},
    {TextId::ChangesClear, u"Сбросить", u"Clear"},
    {TextId::ChangesClearHint, u"Убрать эти изменения до следующего изменения пакетов",
     u"Forget these changes until the packages change again"},
};

} // namespace

// Placeholders come back unfilled. For example, TextId::Of gives "из" with index 0 and "of" with
// index 1.
QString InterfaceText(TextId id, int languageIndex)
{
    // A linear search that stops at the first match. Code that needs a text often can keep the
    // result, as ApplyProgramTexts does, instead of searching and copying again.
    for (const TextRow &row : kTexts) {
        // Without a length, fromUtf16 reads up to the literal's terminating zero and copies, so
        // the returned string doesn't depend on the table.
        if (row.id == id)
            return QString::fromUtf16(languageIndex == 0 ? row.russian : row.english);
    }
    // Reached when no row has the id. A value added to TextId without a row still compiles and
    // shows up as an empty text, so the two must be added together.
    return {};
}

// Must run before the global strings are first read, and again after each change of language. A
// string already copied from them, into a label for instance, keeps the old language until it is
// set anew. The globals have no lock, so no other thread may read them during the call.
void ApplyProgramTexts(int languageIndex)
{
    // A further program-wide text takes four additions: the id, its table row, its global string
    // and an assignment here. Without the last, the string stays empty in both languages.
    sUnpacking = InterfaceText(TextId::Unpacking, languageIndex);
    sOf = InterfaceText(TextId::Of, languageIndex);
    sBuildingTree = InterfaceText(TextId::BuildingTree, languageIndex);
    sPathError = InterfaceText(TextId::PathError, languageIndex);
    sSearchDone = InterfaceText(TextId::SearchDone, languageIndex);
    sNoNewFiles = InterfaceText(TextId::NoNewFiles, languageIndex);
    sCompareFiles = InterfaceText(TextId::CompareFiles, languageIndex);
    sAddPathCaption = InterfaceText(TextId::AddPathCaption, languageIndex);
    // The doubled backslash of the table is a C++ escape: the user sees res\*.xml.
    sAddPathPrompt = InterfaceText(TextId::AddPathPrompt, languageIndex);
    // Stored with its placeholders, which are filled where the message is made: 3 and 10 give
    // "(the first 3 of 10 failures are listed)".
    sFailuresListed = InterfaceText(TextId::FailuresListed, languageIndex);
    // The failed runs come first and the total second, in both languages: 2 and 5 give "failed in
    // 2 of 5 runs:". The closing colon expects details to follow.
    sRunsFailed = InterfaceText(TextId::RunsFailed, languageIndex);
    sUnpackIncomplete = InterfaceText(TextId::UnpackIncomplete, languageIndex);
    sFilesKeptIn = InterfaceText(TextId::FilesKeptIn, languageIndex);
    // This folder name is translated too, so folders made under different languages have different
    // names. Code that looks for an earlier folder can't rely on the current value alone.
    sKeptFolderName = InterfaceText(TextId::KeptFolderName, languageIndex);
    // The Russian wording puts the number last and the English one says "file(s)", so one text
    // serves any count without plural forms.
    sEntryMatchesFiles = InterfaceText(TextId::EntryMatchesFiles, languageIndex);
    sEntryMatchesFilesAndBytes = InterfaceText(TextId::EntryMatchesFilesAndBytes, languageIndex);
    sEntryMatchesNothing = InterfaceText(TextId::EntryMatchesNothing, languageIndex);
    sListingLineHasNul = InterfaceText(TextId::ListingLineHasNul, languageIndex);
    // This string and the next two are declared in core/base/file_place.h, beside the check that
    // uses them. Setting them here makes one call switch them together with the rest.
    sPathIsPipe = InterfaceText(TextId::PathIsPipe, languageIndex);
    sPathIsDevice = InterfaceText(TextId::PathIsDevice, languageIndex);
    sPathIsNoFile = InterfaceText(TextId::PathIsNoFile, languageIndex);
}

} // namespace zelq
