/*
 * Turns error codes and failed path checks into the system's message texts, where an empty text
 * means that the check passed. NotADirectoryError asks MissingPathError first, so a missing path
 * is reported as missing.
 */
#include "system_error.h"

#include <filesystem>
#include <system_error>

namespace zelq {

namespace {

std::filesystem::file_status StatusOf(const QString &path, std::error_code &error)
{
    return std::filesystem::status(std::filesystem::path(path.toStdU16String()), error);
}

QString TextOf(std::errc code) { return QString::fromStdString(std::make_error_code(code).message()); }

} // namespace

QString SystemErrorText(int errorCode)
{
    return QString::fromStdString(std::error_code(errorCode, std::generic_category()).message());
}

QString MissingPathError(const QString &path)
{
    if (path.isEmpty())
        return TextOf(std::errc::no_such_file_or_directory);
    std::error_code error;
    const auto status = StatusOf(path, error);
    if (std::filesystem::exists(status))
        return {};
    // A status that could not be determined, as when access is denied, also ends here and keeps
    // its own text; the fallback covers a missing path without an error code.
    return error ? QString::fromStdString(error.message()) : TextOf(std::errc::no_such_file_or_directory);
}

QString NotADirectoryError(const QString &path)
{
    const QString missing = MissingPathError(path);
    if (!missing.isEmpty())
        return missing;
    std::error_code error;
    return std::filesystem::is_directory(StatusOf(path, error)) ? QString() : TextOf(std::errc::not_a_directory);
}

} // namespace zelq
