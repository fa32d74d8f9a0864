#pragma once

#include <filesystem>

namespace zelq {

// Removes `root` with everything below it (see RemoveTreeOnTwoThreads) in the background, so that
// nobody waits for it: deleting many files can take far longer than making them. Removals run
// one after another, in the order asked for.
void RemoveTreeInBackground(std::filesystem::path root);

// The same for a folder marked as the program's (folder_ownership.h), once its lock has been
// taken over: a folder that is not marked, or whose owner still runs, stays. What is in it goes
// first, then the lock, the marker last, so that a removal that is stopped leaves a leftover
// that the next clean-up finds.
void RemoveLeftoverInBackground(std::filesystem::path root);

// Returns once every removal asked for so far has ended. The program calls it before it exits;
// it is also called when the program's objects are torn down.
void WaitForBackgroundRemovals();

} // namespace zelq
