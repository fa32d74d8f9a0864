/*
 * Generates whole packages of made-up files for demos and timing runs. Both public functions first
 * create the target folder, then call WritePackage once per package, which opens a writer, lets a
 * callback add the files and finishes the package. No content is kept here: a file is only a path
 * plus a recipe of kind, size and seed, the last two taken from a StableHash of the path, so a run
 * with the same arguments repeats exactly. Errors travel as strings, empty meaning success, and
 * the first one ends the run without removing packages already written.
 */
#include "sample_packages.h"

#include "common/ascii_case.h"
#include "package_writer.h"

#include <array>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

namespace zelq {

namespace {

constexpr int kDemoCompressionLevel = 6;
// Timing packages favour a quick build; every reader inflates the same data.
constexpr int kTimingCompressionLevel = 1;
constexpr std::uint64_t kSmallFilesPerPackage = 50000;
constexpr std::uint64_t kMegabyte = 1024 * 1024;

struct SizeRange {
    std::uint64_t smallest;
    std::uint64_t largest;
};

// Pads with zeros on the left and never cuts: 7 at width 3 gives "007", while 1234 at width 3
// stays "1234". Numbers too long for the width therefore keep distinct names but no longer sort in
// numeric order.
std::string Padded(std::uint64_t number, std::size_t width)
{
    std::string text = std::to_string(number);
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

// The result is a view into `path`, without the dot, and must not outlive its characters. A path
// with no dot gives an empty view.
std::string_view Extension(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}

// What a file of that kind holds and how big such files run, by extension in any case.
std::pair<ContentKind, SizeRange> DemoContentFor(std::string_view path)
{
    const std::string_view extension = Extension(path);
    // Case has to be ignored here because the lists below mix it on purpose: "gui/Cursor.PNG" must
    // get image-like content just as "frame.png" does.
    if (EqualsIgnoringAsciiCase(extension, "png"))
        return {ContentKind::Records, {600, 12000}};
    if (EqualsIgnoringAsciiCase(extension, "dds") || EqualsIgnoringAsciiCase(extension, "hmap"))
        return {ContentKind::Records, {16384, 98304}};
    if (EqualsIgnoringAsciiCase(extension, "ogg"))
        return {ContentKind::Noise, {8192, 49152}};
    // Everything else is text, including xml, lua, fnt, txt, ini and cfg files and paths with no
    // extension.
    return {ContentKind::Text, {200, 6000}};
}

ContentRecipe DemoRecipe(std::string_view packageName, std::string_view path)
{
    const auto [kind, sizes] = DemoContentFor(path);
    // The package's name is part of the seed, so a patched file differs from the one it replaces.
    const std::uint64_t hash = StableHash(std::string(packageName) + "/" + std::string(path));
    // The + 1 makes the largest size reachable: for a png the remainder is taken by 11401, so
    // sizes run from 600 to 12000 inclusive. The same hash then serves as the content seed.
    return {kind, sizes.smallest + hash % (sizes.largest - sizes.smallest + 1), hash};
}

// Lists 173 paths, in the order in which they are added to the package. Contents depend on the
// path alone within a package, so reordering entries changes no file, but respelling one changes
// both its size and its bytes.
std::vector<std::string> BasePackageFiles()
{
    std::vector<std::string> files{"gui/Cursor.PNG", "gui/MainMenu.xml", "gui/Loading.xml"};
    for (const char *font : {"Default", "Small", "Title"}) {
        files.push_back(std::string("gui/fonts/") + font + ".fnt");
        files.push_back(std::string("gui/fonts/") + font + "_0.png");
    }
    for (const char *material : {"Iron", "Steel", "Wooden", "Elven", "Dwarf"}) {
        for (const char *item : {"Sword", "Axe", "Shield", "Helmet", "Boots", "Ring"})
            files.push_back(std::string("gui/icons/items/icon_") + material + "_" + item + ".png");
    }
    for (const char *potion : {"Health", "Mana", "Stamina"}) {
        files.push_back(std::string("gui/icons/items/potion_") + potion + "_Small.png");
        files.push_back(std::string("gui/icons/items/potion_") + potion + "_Large.png");
    }
    for (int skill = 1; skill <= 24; ++skill)
        files.push_back("gui/icons/skills/skill_" + Padded(static_cast<std::uint64_t>(skill), 2) + ".png");
    for (const char *window :
         {"Inventory", "Options", "Journal", "Map", "Trade", "Dialog", "Character", "Skills", "SaveLoad", "Credits"})
        files.push_back(std::string("gui/windows/") + window + ".xml");
    for (const char *skin : {"Dark", "Light"}) {
        for (const char *part : {"Button.png", "frame.png", "SCROLLBAR.png"})
            files.push_back(std::string("gui/skins/") + skin + "/" + part);
    }
    for (const char *script : {"main.lua", "lib/math.lua", "lib/Table.lua", "lib/events.lua"})
        files.push_back(std::string("scripts/") + script);
    for (const char *creature : {"Wolf", "Bandit", "Merchant", "Guard", "Bear", "Skeleton", "Dragon", "Villager"})
        files.push_back(std::string("scripts/ai/") + creature + ".lua");
    for (int quest = 1; quest <= 40; ++quest)
        files.push_back("scripts/quests/q" + Padded(static_cast<std::uint64_t>(quest), 3) + ".lua");
    for (const char *music : {"Theme", "Battle", "Village", "Night", "Dungeon"})
        files.push_back(std::string("sounds/music/") + music + ".ogg");
    for (const char *effect :
         {"ui/click", "ui/hover", "ui/Open", "ui/Close", "combat/swing_01", "combat/swing_02", "combat/block",
          "combat/Hit_Metal", "combat/Hit_Wood", "combat/hit_flesh", "ambient/rain", "ambient/wind", "ambient/fire",
          "ambient/River", "ambient/birds", "ambient/crickets"})
        files.push_back(std::string("sounds/sfx/") + effect + ".ogg");
    for (const char *language : {"en", "ru", "de"}) {
        for (const char *text : {"dialogs.txt", "items.txt", "ui.txt"})
            files.push_back(std::string("text/") + language + "/" + text);
    }
    files.push_back("text/en/Readme.txt");
    // The non-ASCII names are spelled as UTF-8 bytes, so what is stored does not depend on the
    // encoding the compiler assumes for this source.
    files.push_back("text/ru/\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0.txt"); // Справка
    // The literal is split because a hex escape swallows all hex digits that follow it: unsplit,
    // the "be" of "bersicht" would become part of \x9C.
    files.push_back("text/de/\xC3\x9C"
                    "bersicht.txt"); // Übersicht
    for (const char *config : {"Game.ini", "keys.cfg", "Video.cfg"})
        files.push_back(std::string("config/") + config);
    return files;
}

// Gives 68 paths: five files for each of the 12 maps, and eight shared textures.
std::vector<std::string> MapsPackageFiles()
{
    std::vector<std::string> files;
    for (int map = 1; map <= 12; ++map) {
        const std::string folder = "maps/Map" + Padded(static_cast<std::uint64_t>(map), 2) + "/";
        for (const char *file : {"terrain.hmap", "Objects.xml", "lights.ini", "minimap.png", "scripts/OnEnter.lua"})
            files.push_back(folder + file);
    }
    for (const char *texture : {"grass", "rock", "sand", "snow", "water", "Road", "wall_stone", "wall_wood"})
        files.push_back(std::string("maps/Shared/textures/") + texture + ".dds");
    return files;
}

// Three of these paths replace files: the main menu and q007.lua from the base list, and the
// Objects.xml of Map03 from the maps list. The Mithril icon and the patch notes are new. A path
// renamed in the other lists must be renamed here too, or it stops being a replacement.
std::vector<std::string> PatchPackageFiles()
{
    return {"gui/MainMenu.xml", "gui/icons/items/icon_Mithril_Sword.png", "scripts/quests/q007.lua",
            "maps/Map03/Objects.xml", "text/en/patch_notes.txt"};
}

// Builds one package whose files come from `addFiles`, calling it with an add function.
std::string WritePackage(const std::filesystem::path &file, int compressionLevel,
                         const std::function<std::string(PackageWriter &)> &addFiles)
{
    UnpackResult<PackageWriter> writer = PackageWriter::Create(file, compressionLevel);
    if (!writer.Ok())
        return writer.Error();
    // A failed add returns before Finish is reached, so Finish only runs on a package that
    // received all its files.
    if (std::string error = addFiles(writer.Value()); !error.empty())
        return error;
    return writer.Value().Finish();
}

// Missing parent folders are created too, and a folder that already exists is no error, so a set
// can be written to the same place again. The error_code overload reports failure through the
// returned text instead of an exception.
std::string CreateFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? "cannot create " + folder.string() + ": " + error.message() : std::string();
}

} // namespace

std::string WriteDemoPackages(const std::filesystem::path &folder)
{
    if (std::string error = CreateFolder(folder); !error.empty())
        return error;
    struct DemoPackage {
        const char *name;
        std::vector<std::string> files;
    };
    const std::array<DemoPackage, 3> packages{
        {{"base.pkg", BasePackageFiles()}, {"maps.pkg", MapsPackageFiles()}, {"patch_01.pkg", PatchPackageFiles()}}};
    for (const DemoPackage &package : packages) {
        const std::string error =
            WritePackage(folder / package.name, kDemoCompressionLevel, [&](PackageWriter &writer) {
                for (const std::string &path : package.files) {
                    // The package's file name feeds the seed: "base.pkg/gui/MainMenu.xml" and
                    // "patch_01.pkg/gui/MainMenu.xml" hash differently. Renaming a package
                    // therefore changes the contents of all its files.
                    if (std::string failure = writer.AddGenerated(path, DemoRecipe(package.name, path));
                        !failure.empty())
                        return failure;
                }
                // Spelled out as std::string because the lambda's return type is deduced, and it
                // has to match the type of `failure` above.
                return std::string();
            });
        if (!error.empty())
            return error;
    }
    return {};
}

std::string WriteTimingPackages(const std::filesystem::path &folder, std::uint64_t smallFiles, std::uint64_t megabytes)
{
    if (std::string error = CreateFolder(folder); !error.empty())
        return error;
    // For 120000 files this writes data_01.pkg and data_02.pkg with 50000 each and data_03.pkg
    // with the last 20000. With zero files no data package is written.
    for (std::uint64_t first = 0; first < smallFiles; first += kSmallFilesPerPackage) {
        const std::uint64_t end = std::min(smallFiles, first + kSmallFilesPerPackage);
        const std::string name = "data_" + Padded(first / kSmallFilesPerPackage + 1, 2) + ".pkg";
        const std::string error = WritePackage(folder / name, kTimingCompressionLevel, [&](PackageWriter &writer) {
            for (std::uint64_t i = first; i < end; ++i) {
                static constexpr std::array<std::string_view, 3> kExtensions{"xml", "lua", "tbl"};
                // A cell folder holds 100 files and a zone ten cells: file 12345 becomes
                // "world/zone_012/cell_03/obj_012345.xml". Since `i` keeps counting across
                // packages, no path occurs in two of them.
                const std::string path = "world/zone_" + Padded(i / 1000, 3) + "/cell_" + Padded(i / 100 % 10, 2)
                                         + "/obj_" + Padded(i, 6) + "." + std::string(kExtensions[i % 3]);
                const std::uint64_t hash = StableHash(path);
                // Remainder 2 is the "tbl" slot of kExtensions, so this test and the order of that
                // array must change together. Sizes run from 200 to 2999 bytes.
                const ContentRecipe recipe{i % 3 == 2 ? ContentKind::Records : ContentKind::Text, 200 + hash % 2800,
                                           hash};
                if (std::string failure = writer.AddGenerated(path, recipe); !failure.empty())
                    return failure;
            }
            return std::string();
        });
        if (!error.empty())
            return error;
    }
    return WritePackage(folder / "media.pkg", kTimingCompressionLevel, [&](PackageWriter &writer) {
        // Repeated rows act as weights: of every ten files in turn, five are text, three records
        // and two noise. The shares hold for the number of files, not for their bytes.
        static constexpr std::array<std::pair<ContentKind, std::string_view>, 10> kMix{
            {{ContentKind::Text, "text/asset_"},
             {ContentKind::Text, "text/asset_"},
             {ContentKind::Text, "text/asset_"},
             {ContentKind::Text, "text/asset_"},
             {ContentKind::Text, "text/asset_"},
             {ContentKind::Records, "meshes/asset_"},
             {ContentKind::Records, "meshes/asset_"},
             {ContentKind::Records, "meshes/asset_"},
             {ContentKind::Noise, "sounds/asset_"},
             {ContentKind::Noise, "sounds/asset_"}}};
        std::uint64_t written = 0;
        // The total is checked before each file, so the last one may overshoot it by less than 4
        // MB. It counts sizes before compression. With `megabytes` at 0 the package is still
        // created and finished, but holds no files.
        for (std::uint64_t k = 0; written < megabytes * kMegabyte; ++k) {
            const auto &[kind, prefix] = kMix[k % kMix.size()];
            const std::string path = "media/" + std::string(prefix) + Padded(k, 4) + ".dat";
            const std::uint64_t hash = StableHash(path);
            // A quarter megabyte plus a remainder below 3.75 MB keeps each size under 4 MB.
            const ContentRecipe recipe{kind, kMegabyte / 4 + hash % (kMegabyte * 15 / 4), hash};
            if (std::string failure = writer.AddGenerated(path, recipe); !failure.empty())
                return failure;
            written += recipe.size;
        }
        return std::string();
    });
}

} // namespace zelq
