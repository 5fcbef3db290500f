#pragma once
// The desktop program's user interaction: message boxes with the program's title and icon,
// input dialogs and file choosers.

#include "core/Interaction.h"

class QWidget;

class WidgetInteraction : public Interaction {
public:
    void information(const QString &text) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;
    bool question(const QString &text) override;
    std::optional<QString> textInput(const QString &caption, const QString &prompt, const QString &initial,
                                     bool password) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &dir) override;
    QString chooseSaveFile(const QString &caption, const QString &dir, const QString &filter) override;

private:
    static QWidget *parent();
};
