#include "output_tree.h"

#include "output_path_limit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace zelq {

namespace {

// Open folders kept for the next files; archives list a folder's files together, so a
// small cache saves nearly every lookup without running into the limit of open files.
constexpr std::size_t kMostCachedFolders = 128;
constexpr int kTemporaryNameAttempts = 100;

std::string SystemText(int code) { return std::generic_category().message(code); }

class DescriptorOutput final : public FileOutput {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) {}

    bool Write(const void *data, std::size_t size) override
    {
        const char *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t written = ::write(fd_, bytes, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error_ = written < 0 ? errno : ENOSPC;
                return false;
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    int Error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

struct FolderResult {
    int fd = -1;
    std::string error;
};

// A file being written under its temporary name: closed, and removed unless it was put in
// place, on every way out (a failed read or write, an exception).
class TemporaryFile {
public:
    TemporaryFile(int folderFd, std::string name, int fd) : folderFd_(folderFd), name_(std::move(name)), fd_(fd) {}
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!placed_)
            ::unlinkat(folderFd_, name_.c_str(), 0);
    }

    int Fd() const { return fd_; }

    // Returns the error of closing, or 0.
    int Close()
    {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

    // Renames the closed file to `leaf`; returns the error, or 0. rename() replaces a link in
    // the way, never what it points to.
    int PutInPlace(const std::string &leaf)
    {
        if (::renameat(folderFd_, name_.c_str(), folderFd_, leaf.c_str()) != 0)
            return errno;
        placed_ = true;
        return 0;
    }

private:
    int folderFd_;
    std::string name_;
    int fd_;
    bool placed_ = false;
};

} // namespace

struct OutputTree::State {
    explicit State(std::filesystem::path folder) : outputFolder(std::move(folder)), limit(outputFolder) {}

    std::filesystem::path outputFolder;
    OutputPathLimit limit;
    int outputFd = -1;
    std::unordered_map<std::string, int> folders; // below res/, "" being res/ itself
    bool unusable = false;
    std::string temporaryPrefix = ".~zelqunpack-" + std::to_string(::getpid()) + "-";
    unsigned long temporaryCounter = 0;

    ~State()
    {
        CloseFolders();
        if (outputFd >= 0)
            ::close(outputFd);
    }

    void CloseFolders()
    {
        for (const auto &[path, fd] : folders)
            ::close(fd);
        folders.clear();
    }

    FolderResult OpenOutputFolder()
    {
        if (outputFd >= 0)
            return {outputFd, {}};
        // The output folder itself is the user's choice; links on the way to it are honoured.
        std::error_code error;
        std::filesystem::create_directories(outputFolder, error);
        outputFd = ::open(outputFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (outputFd < 0) {
            unusable = true;
            return {-1, "cannot open the output folder " + outputFolder.string() + ": " + SystemText(errno)};
        }
        return {outputFd, {}};
    }

    // Opens (creating when missing) the folder `name` inside `parentFd`, never through a link.
    static FolderResult OpenChild(int parentFd, const std::string &name, std::string_view shownPath)
    {
        int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (::mkdirat(parentFd, name.c_str(), 0777) != 0 && errno != EEXIST)
                return {-1, "cannot create folder " + std::string(shownPath) + ": " + SystemText(errno)};
            fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd >= 0)
            return {fd, {}};
        if (errno == ELOOP || errno == ENOTDIR)
            return {-1, std::string(shownPath) + " is a link or not a folder"};
        return {-1, "cannot open folder " + std::string(shownPath) + ": " + SystemText(errno)};
    }

    // Opens the folder `path` below res/ ("" being res/ itself), level by level down from
    // the deepest folder on the way that is open already.
    FolderResult OpenFolder(const std::string &path)
    {
        std::size_t openEnd = path.size(); // path.substr(0, openEnd) is the folder found open
        auto cached = folders.find(path);
        while (cached == folders.end() && openEnd > 0) {
            const std::size_t slash = path.rfind('/', openEnd - 1);
            openEnd = slash == std::string::npos ? 0 : slash;
            cached = folders.find(path.substr(0, openEnd));
        }
        int fd = -1;
        if (cached != folders.end()) {
            fd = cached->second;
        } else {
            const FolderResult output = OpenOutputFolder();
            if (output.fd < 0)
                return output;
            const FolderResult res = OpenChild(output.fd, "res", "res");
            if (res.fd < 0) {
                unusable = true;
                return res;
            }
            fd = res.fd;
            folders.emplace(std::string(), fd);
        }
        while (openEnd < path.size()) {
            const std::size_t start = openEnd == 0 ? 0 : openEnd + 1;
            const std::size_t slash = path.find('/', start);
            openEnd = slash == std::string::npos ? path.size() : slash;
            const std::string folderPath = path.substr(0, openEnd);
            const FolderResult child = OpenChild(fd, path.substr(start, openEnd - start), "res/" + folderPath);
            if (child.fd < 0)
                return child;
            fd = child.fd;
            folders.emplace(folderPath, fd);
        }
        return {fd, {}};
    }

    // Creates a file under a fresh name unlikely to be an entry's; O_EXCL keeps it from ever
    // taking over an existing file or link.
    int CreateTemporary(int folderFd, std::string &name)
    {
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            name = temporaryPrefix + std::to_string(++temporaryCounter);
            const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        errno = EEXIST;
        return -1;
    }
};

OutputTree::OutputTree(std::filesystem::path outputFolder) : state_(std::make_unique<State>(std::move(outputFolder))) {}

OutputTree::~OutputTree() = default;

bool OutputTree::IsUnusable() const { return state_->unusable; }

std::string OutputTree::Store(std::string_view path, const ContentProducer &produce)
{
    if (std::string reason = state_->limit.Check(path); !reason.empty())
        return reason;
    if (state_->folders.size() > kMostCachedFolders)
        state_->CloseFolders();
    const std::size_t slash = path.rfind('/');
    const std::string folderPath(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
    const std::string leaf(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const FolderResult folder = state_->OpenFolder(folderPath);
    if (folder.fd < 0)
        return folder.error;

    std::string temporaryName;
    const int fd = state_->CreateTemporary(folder.fd, temporaryName);
    if (fd < 0)
        return "cannot create a file in res/" + folderPath + ": " + SystemText(errno);
    TemporaryFile file(folder.fd, std::move(temporaryName), fd);
    DescriptorOutput output(file.Fd());
    std::string error = produce(output);
    if (output.Error() != 0)
        error = "cannot write: " + SystemText(output.Error());
    if (const int code = file.Close(); code != 0 && error.empty())
        error = "cannot write: " + SystemText(code);
    if (error.empty()) {
        if (const int code = file.PutInPlace(leaf); code != 0)
            error = "cannot put the file in place: " + SystemText(code);
    }
    return error;
}

} // namespace zelq
