#pragma once

#include <QString>

#include "core/base/result.h"

namespace zelq {

// What stands at a path where the program reads or writes a file.
enum class PlaceHolds { Nothing, File, Link, Folder, Pipe, Device, Other };

// What stands at `path` itself: a link is a link, whatever it leads to.
PlaceHolds WhatStandsAt(const QString &path);
// What `path` leads to, links followed.
PlaceHolds WhatPathLeadsTo(const QString &path);

// The words for what stands where a file belongs, in the interface's language; "%1" is the
// path. The program-wide texts set them (ApplyProgramTexts).
inline QString sPathIsPipe;
inline QString sPathIsDevice;
inline QString sPathIsNoFile;

// The message for `holds` found at `path` where a file belongs: a folder in the system's words
// ("Is a directory <path>"), a named pipe, a device or anything else in the interface's.
QString NotAFileText(PlaceHolds holds, const QString &path);

// Fails with NotAFileText when `path` leads to something that is there but is no file: a named
// pipe would keep its reader waiting for a writer for good, a device or a folder is no text.
Result<> CheckLeadsToFile(const QString &path);

// Readies the place of one of the program's own files, which are files or nothing: fails with
// NotAFileText when something other than a file or a link stands there, and removes a link
// (never what it leads to), so that the file made at `path` next is a new one of its own.
Result<> ClearFilePlace(const QString &path);

} // namespace zelq
