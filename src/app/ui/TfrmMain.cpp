/*
 * Sets the main window's name, title, starting size and status bar.
 */
#include "TfrmMain.h"

#include <QStatusBar>

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Cronarca"));
    resize(1024, 700);
    statusBar();
}
