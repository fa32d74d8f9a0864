/*
 * Touches no file: FromLongListing, Load and Save fail with the given path as their error,
 * ShortListing is empty and FileBeside returns its argument.
 */
#include "package_snapshot.h"

namespace zelq {

Result<PackageSnapshot> PackageSnapshot::FromLongListing(const QString &file)
{
    return Fail(file);
}

Result<PackageSnapshot> PackageSnapshot::Load(const QString &file)
{
    return Fail(file);
}

Result<> PackageSnapshot::Save(const QString &file) const
{
    return Fail(file);
}

QString PackageSnapshot::FileBeside(const QString &executablePath)
{
    return executablePath;
}

Listing PackageSnapshot::ShortListing() const
{
    return {};
}

} // namespace zelq
