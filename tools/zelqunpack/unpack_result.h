#pragma once

#include <string>

#include "common/basic_result.h"

namespace zelq {

// The unpacker's answer of a fallible operation: the value, or why it failed in words for the
// user (the path concerned included). The program's own answers share the type, with QString.
template <typename T>
using UnpackResult = BasicResult<T, std::string>;
using UnpackFailure = Failure<std::string>;

} // namespace zelq
