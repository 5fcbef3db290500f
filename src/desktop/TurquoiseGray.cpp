/*
 * Gives the application its look in two layers: a palette that the Fusion style draws controls
 * from, and a style sheet laid over it for the widgets that have rules of their own.
 * applyTurquoiseGray sets style, palette and sheet in that order, taking the sheet from
 * turquoiseGrayStyleSheet. Both layers write out their colours separately, so a shade such as
 * #1f8f8a has to be changed in both to stay uniform.
 */
#include "desktop/TurquoiseGray.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

// Where two rules match equally closely the later one wins: a default button that has the focus
// gets the 1px border of :focus, not the 2px one of :default.
QString turquoiseGrayStyleSheet()
{
    // Spin boxes, date editors and drop-down lists are left to the style with the palette below:
    // a border rule of the style sheet would take their arrows away.
    return QStringLiteral(R"(
QMainWindow, QDialog { background-color: #eef2f3; }
QMenuBar { background-color: #4a555c; color: #ffffff; }
QMenuBar::item:selected { background-color: #1f8f8a; }
QMenu { background-color: #f6f8f8; border: 1px solid #9aa7ad; }
QMenu::item:selected { background-color: #1f8f8a; color: #ffffff; }
QToolBox::tab { background-color: #4a555c; color: #ffffff; font-weight: bold; padding: 2px 8px; border-radius: 3px; }
QToolBox::tab:selected { background-color: #1f8f8a; }
QToolBox QToolButton { background-color: #dfe7e9; border: 1px solid #b8c4c8; border-radius: 3px; padding: 4px 8px; text-align: left; }
QToolBox QToolButton:hover { background-color: #bfe3e0; }
QToolBox QToolButton:disabled { color: #8d979b; }
QPushButton { background-color: #dfe7e9; border: 1px solid #8fa0a6; border-radius: 3px; padding: 4px 12px; }
QPushButton:hover { background-color: #bfe3e0; }
QPushButton:default { border: 2px solid #1f8f8a; }
QPushButton:focus { border: 1px solid #1f8f8a; }
QPushButton:disabled { color: #8d979b; }
QStatusBar { background-color: #4a555c; color: #ffffff; }
QStatusBar QLabel { color: #ffffff; }
QLineEdit, QTextEdit, QPlainTextEdit { border: 1px solid #9aa7ad; border-radius: 2px; background: #ffffff; color: #1d2326; padding: 2px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid #1f8f8a; }
QLineEdit:disabled { background: #eef2f3; color: #8d979b; }
QHeaderView { background-color: #5b666d; color: #ffffff; }
QHeaderView::section { background-color: #4a555c; color: #ffffff; padding: 4px; border: 0; border-right: 1px solid #6b777e; border-bottom: 1px solid #6b777e; }
QProgressBar { border: 1px solid #8fa0a6; border-radius: 3px; text-align: center; background: #ffffff; }
)");
}

void applyTurquoiseGray(QApplication &app)
{
    // Fusion draws every control from the palette alike on any desktop; the palette carries
    // the turquoise highlight, so a chosen entry reads white on turquoise everywhere.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Read after the style is set, so roles not coloured below keep the values of the style in
    // use.
    QPalette p = QApplication::style()->standardPalette();
    const QColor text(0x1d, 0x23, 0x26);
    p.setColor(QPalette::Window, QColor(0xee, 0xf2, 0xf3));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf3, 0xf7, 0xf7));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xdf, 0xe7, 0xe9));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x1f, 0x8f, 0x8a));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8d, 0x97, 0x9b));
    // Setting a role without a group colours all groups, the disabled one included, so the grey
    // for disabled text must come after the general colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x8d, 0x97, 0x9b));
    // A selection stays white on turquoise while its window is not the active one.
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x1f, 0x8f, 0x8a));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(p);
    // Replaces the whole style sheet of the application, so rules set on it earlier are lost.
    app.setStyleSheet(turquoiseGrayStyleSheet());
}
