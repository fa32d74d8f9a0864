#pragma once

#include <QString>

#include "core/base/result.h"

namespace zelq {

// The check both jobs make before they start: neither folder may hold a character the
// unpacker can't take (the message sPathError), and the packages folder must exist (the
// system's text and the folder).
Result<> CheckJobPaths(const QString &packDir, const QString &unpackDir);

} // namespace zelq
