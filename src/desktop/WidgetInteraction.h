/*
 * Implements the Interaction interface with modal Qt dialogs, so each call blocks until the user
 * has answered and hands the answer straight back. The class holds no state, and its dialogs open
 * over whichever window is active at that moment.
 */
#pragma once
// The desktop program's user interaction: message boxes with the given title (else the program's) and icon,
// input dialogs and file choosers.

#include "core/Interaction.h"

class QWidget;

class WidgetInteraction : public Interaction {
public:
    void information(const QString &text, const QString &title = QString()) override;
    void warning(const QString &text, const QString &title = QString()) override;
    void error(const QString &text, const QString &title = QString()) override;
    bool question(const QString &text, const QString &title = QString(), bool defaultYes = true) override;
    // No value means cancelled; an empty string is a confirmed answer.
    std::optional<QString> textInput(const QString &caption, const QString &prompt, const QString &initial,
                                     bool password) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &dir) override;
    QString chooseSaveFile(const QString &caption, const QString &dir, const QString &filter) override;
    std::optional<QString> chooseItem(const QString &caption, const QString &instruction, const QStringList &items) override;
    // Index into buttons, or -1 when the user closes without choosing.
    int buttonChoice(const QString &text, const QStringList &buttons, const QString &title = QString()) override;

private:
    static QWidget *parent();
};
