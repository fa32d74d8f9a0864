/*
 * Opens ZIP packages through libzip and picks out the entries that may be unpacked. OpenPackages
 * lists a folder and opens its packages through OpenFile and Open, which ties a PackageBytes to
 * the library by way of the ReadSource callback. The central directory is also parsed apart from
 * the library, from the same bytes, so that VisitFiles and LayoutProblem can compare both
 * readings. Neither of these calls the other: a caller that needs names and layout checked calls
 * both. Reading position and cached directory change even in const methods, without a lock, so two
 * threads must not share a package.
 */
#include "package.h"

#include "common/ascii_case.h"
#include "package_layout.h"
#include "safe_entry_path.h"
#include "utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace zelq {

namespace {

constexpr std::string_view kTopFolder = "res/";
constexpr std::uint32_t kUnixFileTypeMask = 0170000;
constexpr std::uint32_t kUnixRegularFile = 0100000;
constexpr std::uint32_t kUnixFolder = 0040000;
constexpr std::uint32_t kUnixSymbolicLink = 0120000;
constexpr std::uint32_t kWindowsReparsePoint = 0x400;
// Set by some Windows archivers when the upper half holds a Unix mode.
constexpr std::uint32_t kWindowsUnixExtension = 0x8000;
// PKWARE's Unix extra field; data past its fixed 12 bytes is the target of a link.
constexpr zip_uint16_t kPkwareUnixField = 0x000d;
constexpr zip_uint16_t kPkwareUnixFixedSize = 12;

// VisitFiles hands on File alone; a Folder is passed over once its path is accepted, and Link and
// Special are refused.
enum class EntryKind { File, Folder, Link, Special };

bool LessIgnoringAsciiCase(const std::string &a, const std::string &b)
{
    const auto folded = [](char left, char right) { return FoldAscii(left) < FoldAscii(right); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded))
        return false;
    // Names that differ only in case are ordered by their raw bytes, so A.pkg comes before a.pkg
    // whatever order the folder listed them in.
    return a < b;
}

bool HasControlByte(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be -61, less
        // than 0x20, and count as a control byte.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool IsInTopFolder(std::string_view name) { return StartsWithIgnoringAsciiCase(name, kTopFolder); }

EntryKind KindOf(zip_t *archive, std::uint64_t index, std::string_view name)
{
    // A trailing slash settles the kind before the attributes are read; nothing is written for
    // such an entry, whatever its mode says.
    if (name.ends_with('/'))
        return EntryKind::Folder;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // When the attributes cannot be read, the extra field below decides alone.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        if (attributes & kWindowsReparsePoint)
            return EntryKind::Link;
        if (system == ZIP_OPSYS_UNIX || (attributes & kWindowsUnixExtension)) {
            // The Unix mode sits in the upper 16 bits: 0xA1FF0000 gives 0120777, and the mask
            // leaves 0120000, a symbolic link.
            switch ((attributes >> 16) & kUnixFileTypeMask) {
            // A mode without type bits counts as a regular file. Both cases break instead of
            // returning File, because the extra field may still reveal a link.
            case 0:
            case kUnixRegularFile:
                break;
            case kUnixFolder:
                return EntryKind::Folder;
            case kUnixSymbolicLink:
                return EntryKind::Link;
            default:
                return EntryKind::Special;
            }
        }
    }
    zip_uint16_t fieldSize = 0;
    // A field of 12 bytes belongs to a plain file; one of 20 bytes carries a link target of 8
    // bytes.
    if (zip_file_extra_field_get_by_id(archive, index, kPkwareUnixField, 0, &fieldSize, ZIP_FL_CENTRAL)
        && fieldSize > kPkwareUnixFixedSize)
        return EntryKind::Link;
    return EntryKind::File;
}

bool IsPackageName(std::string_view name) { return EndsWithIgnoringAsciiCase(name, ".pkg"); }

// Why the entry must not be written, or empty when nothing speaks against it.
std::string_view RefusalReason(std::string_view name, EntryKind kind)
{
    if (!IsInTopFolder(name))
        return "not below res/";
    // The prefix test above guarantees at least four characters, so substr cannot throw.
    std::string_view path = name.substr(kTopFolder.size());
    // The path is judged without its closing slash, so "res/maps/" is checked as "maps". An entry
    // that is a folder by its Unix mode may have no slash, hence the second test.
    if (kind == EntryKind::Folder && path.ends_with('/'))
        path.remove_suffix(1);
    if (const std::string_view reason = UnsafePathReason(path); !reason.empty())
        return reason;
    // Kind comes after path, so a link with a bad path is reported for its path.
    if (kind == EntryKind::Link)
        return "symbolic or hard link";
    if (kind == EntryKind::Special)
        return "not a regular file";
    return {};
}

} // namespace

// Where the archive library reads next, and why its last read failed.
struct ArchiveSource {
    // Not owned: the Package that holds this state also holds the bytes and must keep both alive
    // while the archive is open.
    PackageBytes *bytes = nullptr;
    std::uint64_t position = 0;
    // Needs zip_error_init before the first callback, and zip_error_fini once the library has made
    // its last one.
    zip_error_t error{};
};

namespace {

// The archive library's reading callback over PackageBytes: a package that becomes shorter
// reads short, which the library takes for the end of the data and reports.
zip_int64_t ReadSource(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto &source = *static_cast<ArchiveSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source.position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const UnpackResult<std::size_t> read =
            source.bytes->ReadAt(source.position, data, static_cast<std::size_t>(length));
        if (!read.Ok()) {
            // The library learns of a read error with EIO; the text of the failure itself is not
            // passed on.
            zip_error_set(&source.error, ZIP_ER_READ, EIO);
            return -1;
        }
        // Advances by what was really read, not by what was asked, so the position stays right
        // after a short read.
        source.position += read.Value();
        return static_cast<zip_int64_t>(read.Value());
    }
    // Nothing is released here, since Package owns both the state and the bytes.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // The macro checks that the library's buffer can hold the structure; if not, it sets the
        // error and yields null.
        auto *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = source.bytes->Size();
        // Marks the size as the one field filled in, so the library ignores the rest.
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_SEEK: {
        // Resolves the library's offset and origin against the size at opening, and rejects a
        // target outside the data with the error already set.
        const zip_int64_t position =
            zip_source_seek_compute_offset(source.position, source.bytes->Size(), data, length, &source.error);
        if (position < 0)
            return -1;
        source.position = static_cast<std::uint64_t>(position);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source.position);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
        zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Whether the library shows the stored name so: it turns a NUL into a blank.
bool LibraryShows(std::string_view stored, std::string_view shown)
{
    // Lengths must match too. Stored "a\0b" and stored "a b" both match a shown "a b", so a match
    // alone does not rule out a NUL; the caller has to look in the stored name.
    return std::equal(stored.begin(), stored.end(), shown.begin(), shown.end(), [](char storedChar, char shownChar) {
        return (storedChar == '\0' ? ' ' : storedChar) == shownChar;
    });
}

} // namespace

// Takes over `archive`, which must have been opened on `source`, whose bytes pointer must refer to
// `bytes`.
Package::Package(std::unique_ptr<PackageBytes> bytes, std::unique_ptr<ArchiveSource> source, zip_t *archive,
                 std::string displayName)
    : bytes_(std::move(bytes)), source_(std::move(source)), archive_(archive), displayName_(std::move(displayName))
{
}

// The bytes and the reading state move without moving in memory, so the library's callback
// still finds them.
Package::Package(Package &&other) noexcept
    : bytes_(std::move(other.bytes_)), source_(std::move(other.source_)),
      archive_(std::exchange(other.archive_, nullptr)), displayName_(std::move(other.displayName_)),
      directory_(std::move(other.directory_))
{
}

Package::~Package()
{
    // The handle goes first, as discarding it can still call ReadSource, which needs source_ and
    // bytes_. A moved-from package has neither handle nor source, so nothing is released twice.
    if (archive_)
        zip_discard(archive_);
    if (source_)
        zip_error_fini(&source_->error);
}

UnpackResult<Package> Package::OpenFile(const std::filesystem::path &file)
{
    UnpackResult<std::unique_ptr<PackageBytes>> bytes = OpenPackageFile(file);
    if (!bytes.Ok())
        return Failure{bytes.Error()};
    return Open(std::move(bytes.Value()), Utf8FromPath(file));
}

UnpackResult<Package> Package::OpenBytes(std::string_view bytes, std::string displayName)
{
    return Open(std::make_unique<MemoryBytes>(bytes), std::move(displayName));
}

UnpackResult<Package> Package::Open(std::unique_ptr<PackageBytes> bytes, std::string displayName)
{
    // The library would take an empty file for an empty archive.
    if (bytes->Size() == 0)
        return Failure{"not a valid archive: " + displayName + " (empty file)"};
    auto source = std::make_unique<ArchiveSource>();
    source->bytes = bytes.get();
    zip_error_init(&source->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *archiveSource = zip_source_function_create(ReadSource, source.get(), &error);
    zip_t *archive = archiveSource ? zip_open_from_source(archiveSource, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // zip_open_from_source takes over the source only when it succeeds; after a failure it is
        // still ours to free. That may call ReadSource again, so the error in the reading state is
        // finished afterwards.
        if (archiveSource)
            zip_source_free(archiveSource);
        zip_error_fini(&source->error);
        // Copied into a string before zip_error_fini releases the text it points to.
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Failure{"not a valid archive: " + displayName + " (" + reason + ")"};
    }
    zip_error_fini(&error);
    return Package(std::move(bytes), std::move(source), archive, std::move(displayName));
}

const CentralDirectory *Package::Directory() const
{
    // The outer optional tells whether reading was tried, the inner one whether it worked, so a
    // failure is remembered and not repeated. The returned pointer leads into this object and must
    // not be used after the package is moved.
    if (!directory_)
        directory_ = ReadCentralDirectory(*bytes_);
    return *directory_ ? &**directory_ : nullptr;
}

std::optional<std::string> Package::StoredName(std::uint64_t index) const
{
    const CentralDirectory *directory = Directory();
    const char *libraryName = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
    // A name from the library proves that the index is below its entry count; with equal counts it
    // is also a valid index into records.
    if (!directory || directory->records.size() != static_cast<std::uint64_t>(zip_get_num_entries(archive_, 0))
        || !libraryName)
        return std::nullopt;
    const std::string_view stored = directory->records[static_cast<std::size_t>(index)].name;
    if (!LibraryShows(stored, libraryName))
        return std::nullopt;
    return std::string(stored);
}

std::string Package::LayoutProblem(std::span<const std::uint64_t> indices) const
{
    const CentralDirectory *directory = Directory();
    if (!directory)
        return "its central directory cannot be read on its own";
    const std::vector<DirectoryRecord> &records = directory->records;
    if (records.size() != static_cast<std::uint64_t>(zip_get_num_entries(archive_, 0)))
        return "its central directory does not hold the entries the archive library found";
    std::vector<bool> measured(records.size(), false);
    for (const std::uint64_t index : indices) {
        // The check must judge the very entries that the library will read.
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The order matters: the index is checked before records is touched, and the valid bits
        // before the name and size they vouch for.
        if (index >= records.size() || zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_COMP_SIZE)
            || !LibraryShows(records[index].name, stat.name) || records[index].compressedSize != stat.comp_size)
            return "its central directory does not hold the entries the archive library found";
        // An index given twice sets the same flag again, so an entry is not measured against
        // itself.
        measured[index] = true;
    }
    const auto overlap = FindOverlap(PiecesOf(*bytes_, *directory, measured));
    if (!overlap)
        return {};
    const auto shown = [&](const PackagePiece &piece) {
        // kDirectory is a marker, not an index, and has to be sorted out before records is
        // accessed.
        return piece.record == PackagePiece::kDirectory ? std::string("the central directory")
                                                        : PrintablePath(records[piece.record].name);
    };
    return "entries overlap (" + shown(overlap->first) + " and " + shown(overlap->second)
           + " share bytes), so it could unpack to far more than it holds";
}

void Package::VisitFiles(const MessageSink &warn, const FileVisitor &visit) const
{
    const auto refuse = [&](std::string_view shownName, std::string_view reason) {
        warn(displayName_ + ": refused " + PrintablePath(shownName) + ": " + std::string(reason));
    };
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint64_t>(i);
        const char *libraryName = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS);
        if (!libraryName) {
            // With no name to show, the warning falls back on the entry's number.
            refuse("entry " + std::to_string(index), "its name cannot be read");
            continue;
        }
        const std::string_view name(libraryName);
        // The top folder's own entry is skipped without a warning; further down it would leave an
        // empty path.
        if (name.size() == kTopFolder.size() && IsInTopFolder(name))
            continue;
        // Reading a name as code page 437 turns control bytes into symbols; judge the bytes.
        const std::string_view storedName(zip_get_name(archive_, index, ZIP_FL_ENC_RAW));
        if (HasControlByte(storedName)) {
            refuse(storedName, "control character");
            continue;
        }
        // The library shows a NUL as a blank, so "res/a\0b" arrives as "res/a b". A name without a
        // blank cannot hide one, which spares parsing the central directory for it.
        if (name.find(' ') != std::string_view::npos) {
            const std::optional<std::string> stored = StoredName(index);
            // Without a stored name to compare, the entry is refused rather than given the benefit
            // of the doubt.
            if (!stored) {
                refuse(name, "name could not be checked against the archive");
                continue;
            }
            if (stored->find('\0') != std::string::npos) {
                refuse(*stored, "NUL character");
                continue;
            }
        }
        const EntryKind kind = KindOf(archive_, index, name);
        if (const std::string_view reason = RefusalReason(name, kind); !reason.empty())
            refuse(name, reason);
        else if (kind == EntryKind::File)
            visit(name.substr(kTopFolder.size()), index);
    }
}

UnpackResult<std::vector<Package>> OpenPackages(const std::filesystem::path &folder)
{
    const std::string folderName = Utf8FromPath(folder);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        return Failure{"packages folder not found: " + folderName};
    if (!std::filesystem::is_directory(status))
        return Failure{"packages folder is not a folder: " + folderName};
    // If this fails, `error` is set and the loop does not run.
    std::filesystem::directory_iterator entries(folder, error);
    std::vector<std::string> names;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = Utf8FromPath(entries->path().filename());
        // Kept apart from `error`, so that an entry whose type cannot be read is skipped without
        // ending the listing.
        std::error_code typeError;
        if (IsPackageName(name) && entries->is_regular_file(typeError))
            names.push_back(std::move(name));
    }
    // A failed increment also ends the loop, so without this test a partial listing would pass for
    // a complete one.
    if (error)
        return Failure{"cannot read packages folder: " + folderName + " (" + error.message() + ")"};
    if (names.empty())
        return Failure{"no packages (*.pkg) in " + folderName};
    // The names are sorted rather than the packages, because Package has no move assignment, which
    // std::sort needs.
    std::sort(names.begin(), names.end(), LessIgnoringAsciiCase);
    std::vector<Package> packages;
    packages.reserve(names.size());
    for (const std::string &name : names) {
        UnpackResult<Package> package = Package::OpenFile(folder / PathFromUtf8(name));
        // One bad package fails the whole call; those already opened are closed as the vector is
        // destroyed.
        if (!package.Ok())
            return Failure{package.Error()};
        packages.push_back(std::move(package.Value()));
    }
    return packages;
}

} // namespace zelq
