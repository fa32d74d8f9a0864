#include "platform/desktop_file_manager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>

#include "core/base/system_error.h"

#ifdef ZELQ_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace zelq {

Result<> DesktopFileManager::OpenFolder(const QString &folder)
{
    if (Result<> isFolder = CheckDirectory(folder); !isFolder.Ok())
        return isFolder;
    // Qt finds no opener when the desktop has none installed, or can't start the one it found.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return Fail(SystemErrorText(EOPNOTSUPP) + u' ' + folder);
    return {};
}

Result<> DesktopFileManager::RevealFile(const QString &file)
{
    if (Result<> exists = CheckExists(file); !exists.Ok())
        return exists;
#ifdef Q_OS_WIN
    // Explorer reads its own command line: "/select," and the quoted path, as one text.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select,\"") + QDir::toNativeSeparators(file) + QLatin1Char('"'));
    if (explorer.startDetached())
        return {};
#endif
#ifdef ZELQ_HAVE_DBUS
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
#endif
    return OpenFolder(QFileInfo(file).path());
}

} // namespace zelq
