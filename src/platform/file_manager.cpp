/*
 * Opens folders and reveals files through the desktop, returning an empty string on success and
 * otherwise an error text followed by the path. RevealFile tries the D-Bus file manager first,
 * where built in, and ends in OpenFolder.
 */
#include "file_manager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#include "system_error.h"

#ifdef ZELQ_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace zelq {

QString FileManager::OpenFolder(const QString &folder)
{
    if (const QString error = NotADirectoryError(folder); !error.isEmpty())
        return error + u' ' + folder;
    // Qt finds no opener when the desktop has none installed, or can't start the one it found.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return SystemErrorText(EOPNOTSUPP) + u' ' + folder;
    return {};
}

QString FileManager::RevealFile(const QString &file)
{
    if (const QString error = MissingPathError(file); !error.isEmpty())
        return error + u' ' + file;
#ifdef ZELQ_HAVE_DBUS
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Blocks the caller for up to 2000 ms; an error reply or a timeout falls through to opening
    // the folder.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
#endif
    // For "/data/a/b.txt" this opens "/data/a", and its error, if any, becomes the result.
    return OpenFolder(QFileInfo(file).path());
}

} // namespace zelq
