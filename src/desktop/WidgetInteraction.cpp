/*
 * Asks and tells the user things through modal Qt dialogs, each call returning only once the
 * dialog is closed. Messages and yes/no questions go through showBox; buttonChoice builds its own
 * box because its buttons are free text, and the inputs and file choosers use Qt's ready-made
 * dialogs. Nothing is kept between calls: the window to open over is looked up each time.
 */
#include "desktop/WidgetInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Returns the standard button that closed the box, which question compares with Yes.
int showBox(QMessageBox::Icon icon, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton def)
{
    // The active window becomes the parent, so the box stays above it; with none active the box
    // stands alone.
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationDisplayName() : title, text, buttons,
                    QApplication::activeWindow());
    box.setWindowIcon(QApplication::windowIcon());
    box.setDefaultButton(def);
    // Null unless Yes was among the buttons, so plain messages pass by. Only the label changes;
    // the button still answers as Yes.
    if (QAbstractButton *yes = box.button(QMessageBox::Yes))
        yes->setText(QStringLiteral("Sì"));
    return box.exec();
}
} // namespace

QWidget *WidgetInteraction::parent() { return QApplication::activeWindow(); }

void WidgetInteraction::information(const QString &text, const QString &title)
{
    showBox(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetInteraction::warning(const QString &text, const QString &title)
{
    showBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetInteraction::error(const QString &text, const QString &title)
{
    showBox(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// defaultYes decides only what Enter picks; Esc or closing the box counts as No and gives false.
bool WidgetInteraction::question(const QString &text, const QString &title, bool defaultYes)
{
    return showBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> WidgetInteraction::textInput(const QString &caption, const QString &prompt,
                                                    const QString &initial, bool password)
{
    bool ok = false;
    QString t = QInputDialog::getText(parent(), caption, prompt, password ? QLineEdit::Password : QLineEdit::Normal,
                                      initial, &ok);
    // Cancelling gives no value, while an empty text that was confirmed comes back as an empty
    // string; callers can tell the two apart.
    if (!ok)
        return std::nullopt;
    return t;
}

std::optional<QString> WidgetInteraction::chooseItem(const QString &caption, const QString &instruction, const QStringList &items)
{
    bool ok = false;
    // Starts on the first entry (0) and is not editable (false), so nothing outside the list can
    // be typed.
    const QString t = QInputDialog::getItem(parent(), caption, instruction, items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    return t;
}

QStringList WidgetInteraction::chooseOpenFiles(const QString &caption, const QString &dir, const QString &filter)
{
    // Empty when the user cancels.
    return QFileDialog::getOpenFileNames(parent(), caption, dir, filter);
}

QString WidgetInteraction::chooseFolder(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent(), caption, dir);
}

QString WidgetInteraction::chooseSaveFile(const QString &caption, const QString &dir, const QString &filter)
{
    // Only picks a name, empty on cancel; writing the file is left to the caller.
    return QFileDialog::getSaveFileName(parent(), caption, dir, filter);
}

int WidgetInteraction::buttonChoice(const QString &text, const QStringList &buttons, const QString &title)
{
    QMessageBox box(QMessageBox::Information, title.isEmpty() ? QApplication::applicationDisplayName() : title, text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setWindowIcon(QApplication::windowIcon());
    // Kept in the order of the given list, because the box may arrange its buttons differently on
    // screen.
    std::vector<QAbstractButton *> offered;
    for (const QString &b : buttons)
        offered.push_back(box.addButton(b, QMessageBox::ActionRole));
    // Esc and the window's close box answer "none of these".
    QAbstractButton *close = box.addButton(QStringLiteral("Chiudi"), QMessageBox::RejectRole);
    box.setEscapeButton(close);
    // Enter also lands on the closing button at first, so a hasty key press chooses nothing.
    box.setDefaultButton(qobject_cast<QPushButton *>(close));
    box.exec();
    // The clicked button is turned into its place in the list: with two buttons offered, the
    // second gives 1 and "Chiudi" gives -1.
    for (size_t i = 0; i < offered.size(); ++i)
        if (box.clickedButton() == offered[i])
            return int(i);
    return -1;
}
