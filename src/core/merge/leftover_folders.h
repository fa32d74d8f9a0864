#pragma once

#include <QString>

namespace zelq {

// Removes, in the background (RemoveLeftoverInBackground), what stopped runs left in
// `unpackDir`: output folders of unpacks with comparison and folders set aside for removal.
// Only real folders directly in `unpackDir` whose names are of those two kinds, that are marked
// as the program's and whose owners are gone, are touched: never a folder of the user's of such
// a name, nor one of a copy of the program that still runs.
void RemoveLeftoverTemporaryFolders(const QString &unpackDir);

} // namespace zelq
