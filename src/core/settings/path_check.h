#pragma once

#include <QStringView>

namespace zelq {

// True when the path holds a code unit outside the 90 that the unpacker is known to take
// (printable ASCII without " * < > ? | and DEL, plus U+00B9). The empty path passes.
bool HasBadPathChars(QStringView path);

} // namespace zelq
