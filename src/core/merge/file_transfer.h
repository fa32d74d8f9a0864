#pragma once

#include <QString>

#include <filesystem>
#include <functional>

#include "core/base/result.h"

namespace zelq {

enum class TransferKind { Move, Copy };

// Brings `from` (a file, a link or a whole directory) to `to`, creating the folders on the way.
// A file or link already at `to` is replaced; with `keepBackup` it first becomes `to`.bak,
// replacing an older backup. A move is a rename, or across volumes a copy followed by the
// removal of `from`; a copy is prepared under a short temporary name beside `to` and renamed
// over it. Links are carried as links. A failure names the system's text and the path
// concerned. Whenever the operation stops, `to` holds either its
// whole old or its whole new content, and the backup the whole old content.
Result<> TransferEntry(const std::filesystem::path &from, const std::filesystem::path &to, TransferKind kind,
                       bool keepBackup);

// The name under which TransferEntry keeps the old content of `target`.
std::filesystem::path BackupName(const std::filesystem::path &target);

// Removes `root` and everything below it: read-only entries too, links themselves and never
// what they point to. What can't be removed stays, silently. `betweenEntries` runs after
// every entry.
void RemoveTree(const std::filesystem::path &root, const std::function<void()> &betweenEntries = {});

// RemoveTree for a tree that nobody waits for: where it holds folders side by side, they are
// removed on two threads, as removing is mostly waiting for the file system (where folders
// can be named relative to open ones; elsewhere on one).
void RemoveTreeOnTwoThreads(const std::filesystem::path &root);

// Removes from `folder` what stopped transfers left there under their temporary names.
void RemoveStaleStagings(const std::filesystem::path &folder);

} // namespace zelq
