#pragma once

#include <QString>

#include <system_error>

namespace zelq {

// The operating system's own text for an error code of the C library (errno): strerror's on
// Linux; on Windows the system's message for the matching Windows error, in the system's
// language, as Windows' own programs word it.
QString SystemErrorText(int errorCode);

// The operating system's text for an error a library call reported: a Windows error code
// (system category) or an errno value (generic category), worded as SystemErrorText does.
QString ErrorCodeText(const std::error_code &error);

} // namespace zelq
