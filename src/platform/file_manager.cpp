#include "file_manager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#ifdef ZELQ_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace zelq {

void FileManager::OpenFolder(const QString &folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void FileManager::RevealFile(const QString &file)
{
#ifdef ZELQ_HAVE_DBUS
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
#endif
    OpenFolder(QFileInfo(file).path());
}

} // namespace zelq
