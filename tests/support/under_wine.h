#pragma once

#include <QLibrary>

namespace zelq::test {

// Whether the Windows program runs under Wine, whose stand-ins for Windows' fonts draw
// differently from the fonts the windows are laid out for.
inline bool UnderWine()
{
#ifdef Q_OS_WIN
    return QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace zelq::test
