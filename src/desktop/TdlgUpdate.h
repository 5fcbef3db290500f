#pragma once
// The online update check: reads the update descriptor from the update server, without ever
// freezing the window, and tells the user whether a newer version exists. A newer version is
// only offered: its download page is opened in the browser on request; the program never
// downloads or runs anything itself.

#include <QByteArray>
#include <QDialog>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

class TdlgUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TdlgUpdate(QWidget *parent = nullptr);
    ~TdlgUpdate() override;

    // The check starts as soon as the dialog appears.
    void setAuto(bool on) { m_auto = on; }
    // The descriptor's address; by default it comes from the installation setting
    // "Aggiornamento/Indirizzo".
    void setDescriptorUrl(const QUrl &url) { m_url = url; }
    // The descriptor's address from the installation setting; invalid when none is configured.
    static QUrl configuredDescriptorUrl();
    // How long the server may take to answer.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    static constexpr int DefaultTimeoutMs = 8000;

    // True once the server has sent its descriptor, whatever it said.
    bool serverAnswered() const { return m_answered; }
    bool isChecking() const { return m_reply != nullptr; }

    QLabel *lbInfo;
    QStatusBar *sbStatus;
    QProgressBar *pbProgress;
    QPushButton *bChiudi, *bCerca;

    // "Cerca aggiornamenti"
    void bCercaClick();

signals:
    // The check is over and the user has been told its outcome.
    void checkFinished();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void replyFinished();
    void judge(const QByteArray &descriptor);
    void finish();

    QNetworkAccessManager *m_net;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_timer;
    QByteArray m_data;
    QUrl m_url;
    int m_timeoutMs = DefaultTimeoutMs;
    bool m_auto = false;
    bool m_started = false;
    bool m_answered = false;
    bool m_timedOut = false;
    bool m_tooLong = false;
};
