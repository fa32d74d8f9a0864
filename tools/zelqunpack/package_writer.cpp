#include "package_writer.h"

#include "safe_entry_path.h"
#include "utf8_path.h"

#include <ctime>
#include <optional>
#include <utility>

namespace zelq {

namespace {

// Made-up content gets a fixed time, so the same input gives the same package.
constexpr std::time_t kGeneratedTime = 1577880000; // 2020-01-01 12:00 UTC

struct GeneratedSource {
    ContentRecipe recipe;
    std::optional<ContentGenerator> generator;
    zip_error_t error;
};

zip_int64_t GeneratedSourceCallback(void *userData, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<GeneratedSource *>(userData);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->generator.emplace(source->recipe);
        return 0;
    case ZIP_SOURCE_READ:
        return static_cast<zip_int64_t>(source->generator->Read(static_cast<unsigned char *>(data), length));
    case ZIP_SOURCE_CLOSE:
        source->generator.reset();
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = source->recipe.size;
        stat->mtime = kGeneratedTime;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

PackageWriter::PackageWriter(zip_t *archive, std::string displayName, int compressionLevel)
    : archive_(archive), displayName_(std::move(displayName)), compressionLevel_(compressionLevel)
{
}

PackageWriter::PackageWriter(PackageWriter &&other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)), displayName_(std::move(other.displayName_)),
      compressionLevel_(other.compressionLevel_), folders_(std::move(other.folders_))
{
}

PackageWriter::~PackageWriter()
{
    if (archive_)
        zip_discard(archive_);
}

UnpackResult<PackageWriter> PackageWriter::Create(const std::filesystem::path &file, int compressionLevel)
{
    const std::string displayName = Utf8FromPath(file);
    int code = ZIP_ER_OK;
    zip_t *archive = zip_open(displayName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Failure{"cannot create " + displayName + ": " + reason};
    }
    return PackageWriter(archive, displayName, compressionLevel);
}

std::string PackageWriter::Failed(std::string_view path) const
{
    return "cannot add res/" + std::string(path) + " to " + displayName_ + ": " + zip_strerror(archive_);
}

std::string PackageWriter::AddFolder(std::string_view path)
{
    if (folders_.contains(path))
        return {};
    if (!path.empty()) {
        if (const std::string_view reason = UnsafePathReason(path); !reason.empty())
            return "refused res/" + PrintablePath(path) + ": " + std::string(reason);
        if (std::string error = AddParentFolders(path); !error.empty())
            return error;
    }
    folders_.emplace(path);
    const std::string name = path.empty() ? std::string("res") : "res/" + std::string(path);
    const zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0 || zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), kGeneratedTime, 0) != 0)
        return Failed(path);
    return {};
}

std::string PackageWriter::AddParentFolders(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return AddFolder(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

std::string PackageWriter::AddFile(std::string_view path, zip_source_t *source)
{
    if (!source)
        return Failed(path);
    if (const std::string_view reason = UnsafePathReason(path); !reason.empty()) {
        zip_source_free(source);
        return "refused res/" + PrintablePath(path) + ": " + std::string(reason);
    }
    if (std::string error = AddParentFolders(path); !error.empty()) {
        zip_source_free(source);
        return error;
    }
    const std::string name = "res/" + std::string(path);
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return Failed(path);
    }
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(compressionLevel_))
        != 0)
        return Failed(path);
    return {};
}

std::string PackageWriter::AddGenerated(std::string_view path, const ContentRecipe &recipe)
{
    auto *state = new GeneratedSource{recipe, std::nullopt, {}};
    zip_error_init(&state->error);
    zip_source_t *source = zip_source_function(archive_, GeneratedSourceCallback, state);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    }
    return AddFile(path, source);
}

std::string PackageWriter::AddFromDisk(std::string_view path, const std::filesystem::path &source)
{
    return AddFile(path, zip_source_file(archive_, Utf8FromPath(source).c_str(), 0, -1));
}

std::string PackageWriter::Finish()
{
    if (zip_close(archive_) != 0) {
        std::string error = "cannot write " + displayName_ + ": " + zip_strerror(archive_);
        zip_discard(archive_);
        archive_ = nullptr;
        return error;
    }
    archive_ = nullptr;
    return {};
}

} // namespace zelq
