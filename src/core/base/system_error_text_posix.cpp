/*
 * Both texts come from std::error_code's message; a bare errno is first given the generic
 * category.
 */
#include "core/base/system_error_text.h"

namespace zelq {

QString SystemErrorText(int errorCode)
{
    return QString::fromStdString(std::error_code(errorCode, std::generic_category()).message());
}

QString ErrorCodeText(const std::error_code &error) { return QString::fromStdString(error.message()); }

} // namespace zelq
