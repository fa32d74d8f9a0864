#include "package.h"

#include "ascii_case.h"
#include "safe_entry_path.h"
#include "stored_names.h"
#include "utf8_path.h"

#include <algorithm>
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

enum class EntryKind { File, Folder, Link, Special };

bool LessIgnoringAsciiCase(const std::string &a, const std::string &b)
{
    const auto folded = [](char left, char right) { return FoldAscii(left) < FoldAscii(right); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded))
        return false;
    return a < b;
}

bool HasControlByte(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool IsInTopFolder(std::string_view name)
{
    return StartsWithIgnoringAsciiCase(name, kTopFolder);
}

EntryKind KindOf(zip_t *archive, std::uint64_t index, std::string_view name)
{
    if (name.ends_with('/'))
        return EntryKind::Folder;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        if (attributes & kWindowsReparsePoint)
            return EntryKind::Link;
        if (system == ZIP_OPSYS_UNIX || (attributes & kWindowsUnixExtension)) {
            switch ((attributes >> 16) & kUnixFileTypeMask) {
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
    if (zip_file_extra_field_get_by_id(archive, index, kPkwareUnixField, 0, &fieldSize, ZIP_FL_CENTRAL)
        && fieldSize > kPkwareUnixFixedSize)
        return EntryKind::Link;
    return EntryKind::File;
}

bool IsPackageName(std::string_view name)
{
    return EndsWithIgnoringAsciiCase(name, ".pkg");
}

// Why the entry must not be written, or empty when nothing speaks against it.
std::string_view RefusalReason(std::string_view name, EntryKind kind)
{
    if (!IsInTopFolder(name))
        return "not below res/";
    std::string_view path = name.substr(kTopFolder.size());
    if (kind == EntryKind::Folder && path.ends_with('/'))
        path.remove_suffix(1);
    if (const std::string_view reason = UnsafePathReason(path); !reason.empty())
        return reason;
    if (kind == EntryKind::Link)
        return "symbolic or hard link";
    if (kind == EntryKind::Special)
        return "not a regular file";
    return {};
}

} // namespace

Package::Package(zip_t *archive, std::string displayName, std::string_view bytes)
    : archive_(archive), displayName_(std::move(displayName)), bytes_(bytes)
{
}

// The mapping moves without moving its bytes, so bytes_ stays valid.
Package::Package(Package &&other) noexcept
    : mapping_(std::move(other.mapping_)), archive_(std::exchange(other.archive_, nullptr)),
      displayName_(std::move(other.displayName_)), bytes_(other.bytes_), storedNames_(std::move(other.storedNames_))
{
}

Package::~Package()
{
    if (archive_)
        zip_discard(archive_);
}

Outcome<Package> Package::OpenFile(const std::filesystem::path &file)
{
    Outcome<MappedFile> mapping = MappedFile::Open(file);
    if (!mapping.Ok())
        return Failure{mapping.Error()};
    Outcome<Package> package = OpenBytes(mapping.Value().Bytes(), Utf8FromPath(file));
    if (package.Ok())
        package.Value().mapping_ = std::move(mapping.Value());
    return package;
}

Outcome<Package> Package::OpenBytes(std::string_view bytes, std::string displayName)
{
    // The library would take an empty file for an empty archive.
    if (bytes.empty())
        return Failure{"not a valid archive: " + displayName + " (empty file)"};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Failure{"not a valid archive: " + displayName + " (" + reason + ")"};
    }
    zip_error_fini(&error);
    return Package(archive, std::move(displayName), bytes);
}

std::optional<std::string> Package::StoredName(std::uint64_t index) const
{
    if (!storedNames_)
        storedNames_ = ReadStoredNames(bytes_);
    const std::optional<std::vector<std::string>> &names = *storedNames_;
    const char *libraryName = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
    if (!names || names->size() != static_cast<std::uint64_t>(zip_get_num_entries(archive_, 0)) || !libraryName)
        return std::nullopt;
    std::string stored = (*names)[static_cast<std::size_t>(index)];
    std::string blanked = stored;
    std::replace(blanked.begin(), blanked.end(), '\0', ' ');
    if (blanked != libraryName)
        return std::nullopt;
    return stored;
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
            refuse("entry " + std::to_string(index), "its name cannot be read");
            continue;
        }
        const std::string_view name(libraryName);
        if (name.size() == kTopFolder.size() && IsInTopFolder(name))
            continue;
        // Reading a name as code page 437 turns control bytes into symbols; judge the bytes.
        const std::string_view storedName(zip_get_name(archive_, index, ZIP_FL_ENC_RAW));
        if (HasControlByte(storedName)) {
            refuse(storedName, "control character");
            continue;
        }
        if (name.find(' ') != std::string_view::npos) {
            const std::optional<std::string> stored = StoredName(index);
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

Outcome<std::vector<Package>> OpenPackages(const std::filesystem::path &folder)
{
    const std::string folderName = Utf8FromPath(folder);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        return Failure{"packages folder not found: " + folderName};
    if (!std::filesystem::is_directory(status))
        return Failure{"packages folder is not a folder: " + folderName};
    std::filesystem::directory_iterator entries(folder, error);
    std::vector<std::string> names;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = Utf8FromPath(entries->path().filename());
        std::error_code typeError;
        if (IsPackageName(name) && entries->is_regular_file(typeError))
            names.push_back(std::move(name));
    }
    if (error)
        return Failure{"cannot read packages folder: " + folderName + " (" + error.message() + ")"};
    if (names.empty())
        return Failure{"no packages (*.pkg) in " + folderName};
    std::sort(names.begin(), names.end(), LessIgnoringAsciiCase);
    std::vector<Package> packages;
    packages.reserve(names.size());
    for (const std::string &name : names) {
        Outcome<Package> package = Package::OpenFile(folder / PathFromUtf8(name));
        if (!package.Ok())
            return Failure{package.Error()};
        packages.push_back(std::move(package.Value()));
    }
    return packages;
}

} // namespace zelq
