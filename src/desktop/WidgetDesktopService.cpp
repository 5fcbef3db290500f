/*
 * Hands addresses and files to the desktop's associated programs, and shows a file in its folder
 * through D-Bus with a plain folder opening as fallback.
 */
#include "desktop/WidgetDesktopService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool WidgetDesktopService::openUrl(const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }

bool WidgetDesktopService::openFile(const QString &path)
{
    // Made absolute because a file URL has no working directory to resolve a relative path
    // against.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool WidgetDesktopService::showInFileManager(const QString &path)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    QDBusMessage msg = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                      QStringLiteral("/org/freedesktop/FileManager1"),
                                                      QStringLiteral("org.freedesktop.FileManager1"),
                                                      QStringLiteral("ShowItems"));
    msg << QStringList{QUrl::fromLocalFile(abs).toString()} << QString();
    // Waits at most 3 seconds; an error reply, a missing service or a timeout all lead to the
    // fallback, which opens the folder without selecting the file.
    QDBusMessage reply = QDBusConnection::sessionBus().call(msg, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(abs).absolutePath()));
}
