// zelqunpack: lists and extracts the game's resource packages.
#include "entry_extraction.h"
#include "package_listing.h"
#include "utf8_path.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <stdlib.h>
#endif

namespace {

using namespace zelq;

// The statuses are part of the command's interface, as the last line of the usage text tells them.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] = "Usage:\n"
                          "  zelqunpack -l <packages folder>\n"
                          "      Lists the files of every package (*.pkg), paths below res/, UTF-8, CR LF.\n"
                          "  zelqunpack -L <packages folder>\n"
                          "      The long listing: the same lines in the same order, each as\n"
                          "      <size in bytes> TAB <CRC-32, 8 lowercase hex digits> TAB <path>,\n"
                          "      read from the packages' directories (nothing is unpacked). Where a later\n"
                          "      package replaces a file, every line of that path tells the replacement.\n"
                          "  zelqunpack -x <packages folder> -o <output folder> -I <filter>\n"
                          "      Extracts the matching files to <output folder>/res/<path>.\n"
                          "      The filter is a file, a folder, or a folder followed by a pattern\n"
                          "      ('*' any run, '?' one character) for the names at any depth below it:\n"
                          "      gui/icon.png, gui, gui/*.*, gui/*.png, *.xml\n"
                          "  zelqunpack -h\n"
                          "      Shows this text.\n"
                          "Exit status: 0 done, 1 failure or nothing extracted, 2 wrong command line.\n";

// What the arguments asked for. The two optional fields tell an option that was not given from one
// given with an empty value, which the checks at the end of the parsing depend on. The packages
// folder stays empty for Help alone.
struct CommandLine {
    enum class Mode { Help, List, LongList, Extract };
    Mode mode = Mode::Help;
    std::string packagesFolder;
    std::optional<std::string> outputFolder;
    std::optional<std::string> filter;
};

// Without a command line, the error says why; with one, the error is empty.
struct ParseResult {
    std::optional<CommandLine> commandLine;
    std::string error;
};

// Takes the options in any order, so what belongs together is checked only after the loop. The
// first argument is the program's name and is skipped. A repeated -o or -I replaces the earlier
// value, while a second mode is an error. Help wins at once over whatever follows it, but not over
// a mistake before it.
ParseResult ParseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine commandLine;
    std::optional<CommandLine::Mode> mode;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == "-h" || option == "--help")
            return {CommandLine{}, {}};
        if (option == "-l" || option == "-L" || option == "-x") {
            if (mode)
                return {std::nullopt, "give one of -l, -L or -x, once"};
            if (!hasValue)
                return {std::nullopt, option + " needs the packages folder"};
            mode = option == "-l"   ? CommandLine::Mode::List
                   : option == "-L" ? CommandLine::Mode::LongList
                                    : CommandLine::Mode::Extract;
            // Stepping past the value keeps the loop from reading it as an option. It is taken as
            // it stands, even with a leading dash: "-l -h" lists a folder named "-h" and shows no
            // help.
            commandLine.packagesFolder = arguments[++i];
        } else if (option == "-o") {
            if (!hasValue)
                return {std::nullopt, "-o needs the output folder"};
            commandLine.outputFolder = arguments[++i];
        } else if (option == "-I") {
            // A caller may pass an empty filter as nothing at all after -I.
            commandLine.filter = hasValue ? arguments[++i] : std::string();
        } else {
            return {std::nullopt, (option.starts_with('-') ? "unknown option: " : "unexpected argument: ") + option};
        }
    }
    if (!mode)
        return {std::nullopt, "give -l, -L or -x"};
    commandLine.mode = *mode;
    const bool extracting = *mode == CommandLine::Mode::Extract;
    // An empty filter counts as given here, so "-x in -o out -I" passes and is refused later by
    // Extract() with status 1, not 2.
    if (extracting && (!commandLine.outputFolder || !commandLine.filter))
        return {std::nullopt, "-x needs -o <output folder> and -I <filter>"};
    if (!extracting && (commandLine.outputFolder || commandLine.filter))
        return {std::nullopt, "-o and -I belong to -x"};
    return {commandLine, {}};
}

void PrintMessage(const char *kind, const std::string &message)
{
    std::fprintf(stderr, "zelqunpack: %s: %s\n", kind, message.c_str());
}

void Warn(const std::string &message) { PrintMessage("warning", message); }

// Writes the text before looking at the listing's error, so what was listed in spite of a failure
// still reaches the output, and the status is then 1.
int List(const std::string &packagesFolder, ListingForm form)
{
    const Listing listing = ListPackages(PathFromUtf8(packagesFolder), Warn, form);
    // Output is buffered, so a full disk may show only when flushing. An empty listing is no
    // failure: 0 bytes asked for, 0 written.
    if (std::fwrite(listing.text.data(), 1, listing.text.size(), stdout) != listing.text.size()
        || std::fflush(stdout) != 0) {
        PrintMessage("error", "cannot write the listing");
        return kExitFailure;
    }
    if (!listing.error.empty()) {
        PrintMessage("error", listing.error);
        return kExitFailure;
    }
    return kExitSuccess;
}

// Needs the output folder and the filter to be set, since both are dereferenced unchecked;
// ParseCommandLine() lets no Extract command through without them.
int Extract(const CommandLine &commandLine)
{
    const EntryFilter filter(*commandLine.filter);
    // Checked first, so that an empty filter ends the run before any package is opened.
    if (filter.IsEmpty()) {
        PrintMessage("error", "nothing extracted: the filter is empty");
        return kExitFailure;
    }
    UnpackResult<std::vector<Package>> packages = OpenPackages(PathFromUtf8(commandLine.packagesFolder));
    if (!packages.Ok()) {
        PrintMessage("error", packages.Error());
        return kExitFailure;
    }
    OutputTree output(PathFromUtf8(*commandLine.outputFolder));
    EntryReader reader;
    const auto reportError = [](const std::string &message) { PrintMessage("error", message); };
    const ExtractionSummary summary = ExtractMatching(packages.Value(), filter, output, reader, Warn, reportError);
    // Nothing matched is a failure of its own: no file failed then, so the last line alone would
    // report success.
    if (summary.matched == 0) {
        PrintMessage("error", "nothing extracted: no file matches " + *commandLine.filter);
        return kExitFailure;
    }
    // One failed file is enough for status 1, even when others were written. Their messages have
    // already gone out through reportError.
    return summary.failed == 0 ? kExitSuccess : kExitFailure;
}

int Run(const std::vector<std::string> &arguments)
{
    const ParseResult parsed = ParseCommandLine(arguments);
    if (!parsed.commandLine) {
        PrintMessage("error", parsed.error);
        // The usage goes to stderr after a mistake and to stdout when asked for, so it never mixes
        // with a listing that is being redirected.
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    switch (parsed.commandLine->mode) {
    case CommandLine::Mode::Help:
        std::fputs(kUsage, stdout);
        return kExitSuccess;
    case CommandLine::Mode::List:
        return List(parsed.commandLine->packagesFolder, ListingForm::Paths);
    case CommandLine::Mode::LongList:
        return List(parsed.commandLine->packagesFolder, ListingForm::Long);
    case CommandLine::Mode::Extract:
        return Extract(*parsed.commandLine);
    }
    // Each mode returns above; this serves only a value outside the enumeration.
    return kExitUsage;
}

} // namespace

#ifdef _WIN32
// The wide arguments keep characters that the system's code page lacks; they are turned into UTF-8
// here, the form the rest of the program takes text in.
int wmain(int argc, wchar_t **argv)
{
    // The listing's CR LF must reach the file as it is, not doubled by text mode.
    _setmode(_fileno(stdout), _O_BINARY);
    return Run(Utf8Arguments(argc, argv));
}
#else
int main(int argc, char **argv)
{
    // The archive library turns every entry's DOS time into a time_t with mktime(). With TZ
    // unset, glibc looks at /etc/localtime again on each call: a stat() per entry. Naming the
    // same default zone once makes it read the file only once.
    ::setenv("TZ", ":/etc/localtime", 0);
    return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
