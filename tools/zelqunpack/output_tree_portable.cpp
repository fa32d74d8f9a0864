// The output tree for systems without openat(): every part of the way is checked with
// symlink_status() before use. A link planted between the check and the write could still
// be followed there, which the POSIX version rules out.
#include "output_tree.h"

#include "output_path_limit.h"
#include "utf8_path.h"

#include <fstream>
#include <string>
#include <system_error>
#include <utility>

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

// A file being written under its temporary name: closed, and removed unless it was put in
// place, on every way out (a failed read or write, an exception).
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path file)
        : file_(std::move(file)), stream_(file_, std::ios::binary | std::ios::trunc)
    {
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile()
    {
        stream_.close();
        std::error_code error;
        if (streamWasOpened_ && !placed_)
            std::filesystem::remove(file_, error);
    }

    bool IsOpen() const { return streamWasOpened_; }
    std::ofstream &Stream() { return stream_; }

    // Closes the file; false when what was written did not all reach it.
    bool Close()
    {
        stream_.close();
        return static_cast<bool>(stream_);
    }

    // Renames the closed file to `target`. Renaming replaces a link in the way, never what it
    // points to.
    std::string PutInPlace(const std::filesystem::path &target)
    {
        std::error_code error;
        std::filesystem::rename(file_, target, error);
        if (error)
            return "cannot put the file in place: " + error.message();
        placed_ = true;
        return {};
    }

private:
    std::filesystem::path file_;
    std::ofstream stream_;
    bool streamWasOpened_ = stream_.is_open();
    bool placed_ = false;
};

} // namespace

struct OutputTree::State {
    explicit State(std::filesystem::path folder) : outputFolder(std::move(folder)), limit(outputFolder) {}

    std::filesystem::path outputFolder;
    OutputPathLimit limit;
    bool outputFolderMade = false;
    bool unusable = false;
    unsigned long temporaryCounter = 0;
};

OutputTree::OutputTree(std::filesystem::path outputFolder) : state_(std::make_unique<State>(std::move(outputFolder))) {}

OutputTree::~OutputTree() = default;

bool OutputTree::IsUnusable() const { return state_->unusable; }

std::string OutputTree::Store(std::string_view path, const ContentProducer &produce)
{
    if (std::string reason = state_->limit.Check(path); !reason.empty())
        return reason;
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
    TemporaryFile file(temporary);
    if (!file.IsOpen())
        return "cannot create a file in " + Utf8FromPath(folder);
    StreamOutput output(file.Stream());
    std::string failure = produce(output);
    if (!file.Close() && failure.empty())
        failure = "cannot write the file";
    if (failure.empty())
        failure = file.PutInPlace(target);
    return failure;
}

} // namespace zelq
