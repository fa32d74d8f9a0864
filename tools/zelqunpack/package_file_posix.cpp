#include "package_file.h"

#include "utf8_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zelq {

namespace {

UnpackFailure SystemFailure(const std::string &name, int code)
{
    return Failure{"cannot read package: " + name + " (" + std::generic_category().message(code) + ")"};
}

} // namespace

UnpackResult<PackageFile> PackageFile::Open(const std::filesystem::path &file)
{
    std::string name = Utf8FromPath(file);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemFailure(name, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        return SystemFailure(name, code);
    }
    return PackageFile(fd, static_cast<std::uint64_t>(status.st_size), std::move(name));
}

PackageFile::~PackageFile()
{
    if (handle_ != kNoHandle)
        ::close(handle_);
}

UnpackResult<std::size_t> PackageFile::ReadAt(std::uint64_t offset, void *buffer, std::size_t size) const
{
    char *bytes = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t read = ::pread(handle_, bytes + total, size - total, static_cast<off_t>(offset + total));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return SystemFailure(name_, errno);
        if (read == 0)
            break;
        total += static_cast<std::size_t>(read);
    }
    return total;
}

} // namespace zelq
