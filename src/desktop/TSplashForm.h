#pragma once
// The splash window shown at start-up, also used as the about box.

#include <QDialog>

class QLabel;
class QPushButton;

class TSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget *parent = nullptr);
    QLabel *version;
    QLabel *lbInfo;
    QPushButton *bClose;

protected:
    void paintEvent(QPaintEvent *) override;
};

extern TSplashForm *SplashForm;
