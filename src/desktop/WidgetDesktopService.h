#pragma once

#include "core/DesktopService.h"

// Opens files and addresses with their associated programs (QDesktopServices) and asks the
// file manager over D-Bus to show a file selected; falls back to opening its folder.
class WidgetDesktopService : public DesktopService {
public:
    bool openUrl(const QString &url) override;
    bool openFile(const QString &path) override;
    bool showInFileManager(const QString &path) override;
};
