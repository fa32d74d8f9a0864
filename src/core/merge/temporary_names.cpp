#include "core/merge/temporary_names.h"

#include <QRandomGenerator>

#include <system_error>

#include "core/base/native_path.h"

#ifdef Q_OS_WIN
#include <QTemporaryDir>
#else
#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/base/system_error.h"
#endif

namespace zelq {

namespace {

constexpr std::string_view kTemporaryPrefix = ".~zelq";
constexpr std::string_view kMergeStagingPrefix = ".~zelqmerge-";
constexpr std::string_view kOutputFolderPrefix = ".~zelqtmp-";
constexpr auto kOutputFolderTemplate = u".~zelqtmp-XXXXXX";
constexpr std::string_view kSetAsidePrefix = ".~zelqgone-";

bool StartsWith(NativeView name, std::string_view prefix)
{
    // The prefix is ASCII: comparing the native characters one by one suits both forms.
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (name[i] != static_cast<std::filesystem::path::value_type>(prefix[i]))
            return false;
    }
    return true;
}

QString FailureText(const std::error_code &error, const QString &path)
{
    return QString::fromStdString(error.message()) + u' ' + path;
}

} // namespace

bool IsTemporaryName(NativeView name) { return StartsWith(name, kTemporaryPrefix); }

bool IsMergeStagingName(NativeView name) { return StartsWith(name, kMergeStagingPrefix); }

namespace {

// `prefix` followed by 8 random hexadecimal digits, in `folder`.
std::filesystem::path RandomName(const std::filesystem::path &folder, std::string_view prefix)
{
    const quint32 tag = QRandomGenerator::global()->generate();
    const QString name = QString::fromLatin1(prefix.data(), qsizetype(prefix.size()))
                         + QStringLiteral("%1").arg(tag, 8, 16, QChar(u'0'));
    return folder / NativePath(name);
}

} // namespace

std::filesystem::path MergeStagingName(const std::filesystem::path &folder)
{
    return RandomName(folder, kMergeStagingPrefix);
}

Result<std::filesystem::path> SetAsideForRemoval(const std::filesystem::path &folder)
{
    // A name that is taken (by a leftover) makes the rename fail or, for an empty folder,
    // replace it: either is harmless, the next tries take other names.
    constexpr int kTries = 4;
    std::error_code error;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::filesystem::path aside = RandomName(folder.parent_path(), kSetAsidePrefix);
        std::error_code statusError;
        if (std::filesystem::exists(LinkStatus(aside, statusError))) {
            error = std::make_error_code(std::errc::file_exists);
            continue;
        }
        std::filesystem::rename(folder, aside, error);
        if (!error)
            return aside;
    }
    return Fail(FailureText(error, DisplayPath(folder)));
}

bool IsLeftoverOutputFolderName(NativeView name)
{
    return StartsWith(name, kOutputFolderPrefix) || StartsWith(name, kSetAsidePrefix);
}

Result<QString> CreateTemporaryOutputFolder(const QString &unpackDir)
{
    std::error_code error;
    std::filesystem::create_directories(NativePath(unpackDir), error);
    if (error)
        return Fail(FailureText(error, unpackDir));
    // A root folder ends with its separator already.
    const QString inUnpackDir = unpackDir.endsWith(kPathSeparator) ? unpackDir : unpackDir + kPathSeparator;
    const QString pattern = inUnpackDir + QString::fromUtf16(kOutputFolderTemplate);
#ifdef Q_OS_WIN
    QTemporaryDir folder(pattern);
    if (!folder.isValid())
        return Fail(folder.errorString() + u' ' + unpackDir);
    folder.setAutoRemove(false);
    return folder.path();
#else
    // mkdtemp makes the folder only when its name is free, readable by its owner alone.
    std::string name = NativePath(pattern).native();
    if (!mkdtemp(name.data()))
        return Fail(SystemErrorText(errno) + u' ' + unpackDir);
    // Only the six letters at the end were filled in, all of them ASCII.
    constexpr qsizetype kFilled = 6;
    return pattern.chopped(kFilled) + QString::fromLatin1(name.data() + name.size() - kFilled, kFilled);
#endif
}

} // namespace zelq
