/*
 * Supplies the look of the windows as one Qt style sheet, with dark grey bars and headers, light
 * surfaces, and turquoise marking what is selected, focused or the default button.
 */
#include "desktop/TurquoiseGray.h"

QString turquoiseGrayStyleSheet()
{
    // The raw string lets the rules span lines without escapes. A type selector such as QDialog
    // also matches derived classes, so the program's own dialogs are covered. Labels in the status
    // bar have their own rule because child widgets do not normally inherit a colour set by a
    // style sheet.
    return QStringLiteral(R"(
QMainWindow, QDialog { background-color: #eef2f3; }
QMenuBar { background-color: #4a555c; color: #ffffff; }
QMenuBar::item:selected { background-color: #1f8f8a; }
QMenu { background-color: #f6f8f8; border: 1px solid #9aa7ad; }
QMenu::item:selected { background-color: #1f8f8a; color: #ffffff; }
QToolBox::tab { background-color: #4a555c; color: #ffffff; font-weight: bold; padding: 6px; border-radius: 3px; }
QToolBox::tab:selected { background-color: #1f8f8a; }
QToolBox QToolButton { background-color: #dfe7e9; border: 1px solid #b8c4c8; border-radius: 3px; padding: 4px 8px; text-align: left; }
QToolBox QToolButton:hover { background-color: #bfe3e0; }
QToolBox QToolButton:disabled { color: #8d979b; }
QPushButton { background-color: #dfe7e9; border: 1px solid #8fa0a6; border-radius: 3px; padding: 4px 12px; }
QPushButton:hover { background-color: #bfe3e0; }
QPushButton:default { border: 2px solid #1f8f8a; }
QStatusBar { background-color: #4a555c; color: #ffffff; }
QStatusBar QLabel { color: #ffffff; }
QLineEdit, QTextEdit, QComboBox, QSpinBox, QDateEdit { border: 1px solid #9aa7ad; border-radius: 2px; background: #ffffff; padding: 2px; }
QLineEdit:focus, QTextEdit:focus { border: 1px solid #1f8f8a; }
QHeaderView::section { background-color: #4a555c; color: #ffffff; padding: 4px; border: 0; }
QProgressBar { border: 1px solid #8fa0a6; border-radius: 3px; text-align: center; background: #ffffff; }
)");
}
