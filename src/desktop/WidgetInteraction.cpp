#include "desktop/WidgetInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
int showBox(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton def)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, QApplication::activeWindow());
    box.setWindowIcon(QApplication::windowIcon());
    box.setDefaultButton(def);
    if (QAbstractButton *yes = box.button(QMessageBox::Yes))
        yes->setText(QStringLiteral("Sì"));
    return box.exec();
}
} // namespace

QWidget *WidgetInteraction::parent() { return QApplication::activeWindow(); }

void WidgetInteraction::information(const QString &text)
{
    showBox(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetInteraction::warning(const QString &text)
{
    showBox(QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetInteraction::error(const QString &text)
{
    showBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool WidgetInteraction::question(const QString &text)
{
    return showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> WidgetInteraction::textInput(const QString &caption, const QString &prompt,
                                                    const QString &initial, bool password)
{
    bool ok = false;
    QString t = QInputDialog::getText(parent(), caption, prompt, password ? QLineEdit::Password : QLineEdit::Normal,
                                      initial, &ok);
    if (!ok)
        return std::nullopt;
    return t;
}

QStringList WidgetInteraction::chooseOpenFiles(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent(), caption, dir, filter);
}

QString WidgetInteraction::chooseFolder(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent(), caption, dir);
}

QString WidgetInteraction::chooseSaveFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent(), caption, dir, filter);
}
