#pragma once
// The login at start: only a successful one lets the program go on.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TdlgUserLogin : public QDialog {
    Q_OBJECT
public:
    explicit TdlgUserLogin(QWidget *parent = nullptr);

    QLineEdit *edUserName, *edPassword;
    QPushButton *bOK, *bAnnulla;

    // "OK": checks the name and password; closes with OK after a good login, otherwise tells
    // the user why and stays open for another attempt.
    void bOKClick();
};
