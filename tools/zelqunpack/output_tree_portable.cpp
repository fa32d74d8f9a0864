// The output tree for systems without openat(): every part of the way is checked with
// symlink_status() before use. A link planted between the check and the write could still
// be followed there, which the POSIX version rules out.
#include "output_tree.h"

#include "utf8_path.h"

#include <fstream>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zelq {

namespace {

class StreamOutput final : public FileOutput {
public:
    explicit StreamOutput(std::ofstream &stream) : stream_(stream) {}

    bool Write(const void *data, std::size_t size) override
    {
        return static_cast<bool>(stream_.write(static_cast<const char *>(data), static_cast<std::streamsize>(size)));
    }

private:
    std::ofstream &stream_;
};

// Whether `path` is a symbolic link, junction or other reparse point. The C++ library of
// mingw-w64 doesn't tell links apart (its symlink_status() follows them), the system does.
bool IsReparsePoint(const std::filesystem::path &path)
{
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
#endif
}

// Makes `folder` an existing real folder (not a link or junction), creating it when missing.
std::string EnsureRealFolder(const std::filesystem::path &folder, std::string_view shownPath)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, error);
    if (!std::filesystem::exists(status) && !IsReparsePoint(folder)) {
        if (!std::filesystem::create_directory(folder, error) && error)
            return "cannot create folder " + std::string(shownPath) + ": " + error.message();
        return {};
    }
    if (!std::filesystem::is_directory(status) || IsReparsePoint(folder))
        return std::string(shownPath) + " is a link or not a folder";
    return {};
}

} // namespace

struct OutputTree::State {
    std::filesystem::path outputFolder;
    bool outputFolderMade = false;
    bool unusable = false;
    unsigned long temporaryCounter = 0;
};

OutputTree::OutputTree(std::filesystem::path outputFolder) : state_(std::make_unique<State>())
{
    state_->outputFolder = std::move(outputFolder);
}

OutputTree::~OutputTree() = default;

bool OutputTree::IsUnusable() const
{
    return state_->unusable;
}

std::string OutputTree::Store(std::string_view path, const ContentProducer &produce)
{
    if (!state_->outputFolderMade) {
        std::error_code error;
        std::filesystem::create_directories(state_->outputFolder, error);
        state_->outputFolderMade = true;
        if (!std::filesystem::is_directory(state_->outputFolder, error)) {
            state_->unusable = true;
            return "cannot open the output folder " + Utf8FromPath(state_->outputFolder) + ": "
                   + (error ? error.message() : std::string("it is not a folder"));
        }
    }
    std::filesystem::path folder = state_->outputFolder / "res";
    if (std::string error = EnsureRealFolder(folder, "res"); !error.empty()) {
        state_->unusable = true;
        return error;
    }
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
        folder /= PathFromUtf8(path.substr(start, slash - start));
        if (std::string error = EnsureRealFolder(folder, "res/" + std::string(path.substr(0, slash))); !error.empty())
            return error;
        start = slash + 1;
    }
    const std::filesystem::path target = folder / PathFromUtf8(path.substr(start));
    std::error_code error;
    std::filesystem::path temporary;
    do
        temporary = folder / (".~zelqunpack-" + std::to_string(++state_->temporaryCounter));
    while (std::filesystem::exists(std::filesystem::symlink_status(temporary, error)));
    std::string failure;
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream)
            return "cannot create a file in " + Utf8FromPath(folder);
        StreamOutput output(stream);
        failure = produce(output);
        stream.close();
        if (failure.empty() && !stream)
            failure = "cannot write the file";
    }
    // Renaming replaces a link in the way, never what it points to.
    if (failure.empty()) {
        std::filesystem::rename(temporary, target, error);
        if (error)
            failure = "cannot put the file in place: " + error.message();
    }
    if (!failure.empty())
        std::filesystem::remove(temporary, error);
    return failure;
}

} // namespace zelq
