#pragma once
// Every window of the program keeps its size, its splitters' positions and its lists' column
// widths from one time to the next: one object watching the application's windows, reading and
// writing the user's settings (core/UserSettings.h) under each window's object name. A window
// restores what was kept when it is first shown, and keeps it again each time it is hidden.
// Qt's own dialogs (messages, file choices) and windows marked with the property
// "rememberLayout" = false (the splash, the progress window, the login) are left alone.
//
//   WindowMemory memory;  // the desktop program, for its whole run
//   app.installEventFilter(&memory);

#include <QObject>
#include <QSet>

class QWidget;

class WindowMemory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The key a window is kept under: its object name, else its class name; empty: not kept.
    static QString keyOf(const QWidget *window);
    static void restore(QWidget *window);
    static void save(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<const QObject *> m_restored;
};
