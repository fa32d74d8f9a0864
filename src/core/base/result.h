#pragma once

#include <QString>

#include "common/basic_result.h"

namespace zelq {

// The program's answer of a fallible operation: a value (none for Result<>), or the text for
// the user's message box.
template <typename T = void>
using Result = BasicResult<T, QString>;

inline Failure<QString> Fail(QString text) { return {std::move(text)}; }

} // namespace zelq
