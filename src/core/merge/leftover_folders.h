#pragma once

#include <QString>

namespace zelq {

// Removes, in the background (RemoveTreeInBackground), what stopped runs left in `unpackDir`:
// output folders of unpacks with comparison and folders set aside for removal. Only real
// folders directly in `unpackDir` whose names are of those two kinds are touched.
void RemoveLeftoverTemporaryFolders(const QString &unpackDir);

} // namespace zelq
