#pragma once
// Opening files and web addresses and showing a file in the file manager. Never a shell
// command line: the desktop program installs an implementation over QDesktopServices and
// D-Bus; tests use the recorder.

#include <QString>
#include <QStringList>

class DesktopService {
public:
    virtual ~DesktopService() = default;
    virtual bool openUrl(const QString &url) = 0;
    virtual bool openFile(const QString &path) = 0;
    virtual bool showInFileManager(const QString &path) = 0;
};

class RecordingDesktopService : public DesktopService {
public:
    bool openUrl(const QString &url) override { calls << QStringLiteral("url ") + url; return result; }
    bool openFile(const QString &path) override { calls << QStringLiteral("open ") + path; return result; }
    bool showInFileManager(const QString &path) override { calls << QStringLiteral("show ") + path; return result; }
    QStringList calls;
    bool result = true;
};

DesktopService &desktopService();
// Installs an implementation (not owned); nullptr restores the recorder.
void setDesktopService(DesktopService *impl);
