// zelqpack: makes packages for the unpacker from a folder tree, and the demo and timing sets.
#include "package_writer.h"
#include "sample_packages.h"
#include "utf8_path.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace zelq;

constexpr int kPackCompressionLevel = 6;

constexpr char kUsage[] = "Usage:\n"
                          "  zelqpack pack <folder> <package.pkg>\n"
                          "      Packs the folder's tree below res/ in the package.\n"
                          "  zelqpack demo <packages folder>\n"
                          "      Writes the demo packages.\n"
                          "  zelqpack timing <packages folder> <small files> <megabytes>\n"
                          "      Writes big packages for timing runs.\n";

// Packs every file and folder below `folder`, in name order so the package is reproducible.
std::string PackFolder(const std::filesystem::path &folder, const std::filesystem::path &package)
{
    // The tree is listed completely before the writer is created, so a folder that cannot be read
    // fails before a package is begun.
    std::error_code error;
    std::vector<std::filesystem::path> paths;
    // Both the constructor and increment report through `error` instead of throwing. A failure
    // also ends the loop, which is why it has to be checked afterwards to tell it from a normal
    // end.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        paths.push_back(it->path());
    if (error)
        return "cannot read " + Utf8FromPath(folder) + ": " + error.message();
    // Paths compare component by component, so a folder comes before its contents.
    std::sort(paths.begin(), paths.end());
    UnpackResult<PackageWriter> writer = PackageWriter::Create(package, kPackCompressionLevel);
    if (!writer.Ok())
        return writer.Error();
    for (const std::filesystem::path &path : paths) {
        // Names are relative to the packed folder and use forward slashes on Windows too:
        // "mod/gui/a.png" packed from "mod" becomes "gui/a.png".
        const std::u8string generic = path.lexically_relative(folder).generic_u8string();
        const std::string name(generic.begin(), generic.end());
        // Does not follow symbolic links, so a link counts as neither folder nor regular file and
        // is left out with a warning.
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        std::string failure;
        if (std::filesystem::is_directory(status))
            failure = writer.Value().AddFolder(name);
        else if (std::filesystem::is_regular_file(status))
            failure = writer.Value().AddFromDisk(name, path);
        else
            std::fprintf(stderr, "zelqpack: warning: left out %s: not a regular file or folder\n", name.c_str());
        if (!failure.empty())
            return failure;
    }
    return writer.Value().Finish();
}

// The whole text must be a decimal number that fits 64 bits: "", "12x" and "-1" are all refused.
bool ParseNumber(const std::string &text, std::uint64_t &number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// Returns the exit code: 0 for success or requested help, 1 when the work failed, 2 for a wrong
// command line. The counts include the program's name in arguments[0], and a number that does not
// parse ends in the usage text like an unknown command.
int Run(const std::vector<std::string> &arguments)
{
    std::string error;
    std::uint64_t smallFiles = 0;
    std::uint64_t megabytes = 0;
    if (arguments.size() == 4 && arguments[1] == "pack") {
        error = PackFolder(PathFromUtf8(arguments[2]), PathFromUtf8(arguments[3]));
    } else if (arguments.size() == 3 && arguments[1] == "demo") {
        error = WriteDemoPackages(PathFromUtf8(arguments[2]));
    } else if (arguments.size() == 5 && arguments[1] == "timing" && ParseNumber(arguments[3], smallFiles)
               && ParseNumber(arguments[4], megabytes)) {
        error = WriteTimingPackages(PathFromUtf8(arguments[2]), smallFiles, megabytes);
    } else {
        const bool help = arguments.size() == 2 && (arguments[1] == "-h" || arguments[1] == "--help");
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "zelqpack: error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

#ifdef _WIN32
// Windows passes wmain its arguments as UTF-16, so names outside the active code page arrive
// intact before they become UTF-8.
int wmain(int argc, wchar_t **argv) { return Run(Utf8Arguments(argc, argv)); }
#else
int main(int argc, char **argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
