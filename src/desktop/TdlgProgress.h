#pragma once
// The progress window of long operations and the sink that drives it.

#include "core/Progress.h"

#include <QDialog>
#include <QPointer>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

class TdlgProgress : public QDialog {
    Q_OBJECT
public:
    explicit TdlgProgress(QWidget *parent = nullptr);
    bool getEvtTermina() const { return FTermina; }

    QLabel *lblTitle;
    QLabel *lblFileName;
    QLabel *lblInfo;
    QProgressBar *AdvProgressBar1;
    QPushButton *btnTermina;

    void setPosition(int value);

protected:
    // Esc does not close the window of an operation still running: "Termina operazione" asks it to stop.
    void keyPressEvent(QKeyEvent *e) override;

private:
    void updateBarColour();
    bool FTermina = false;
};

// Shows TdlgProgress while an operation is open; every other window is disabled meanwhile.
class WidgetProgressSink : public ProgressSink {
public:
    ~WidgetProgressSink() override { stop(); }
    void start(const QString &title, const QString &fileName, const QString &info) override;
    void setTitle(const QString &msg) override;
    void setFileName(const QString &msg) override;
    void setInfo(const QString &msg) override;
    void setLimits(int min, int max) override;
    void stepBy(int count) override;
    bool stopRequested() override;
    void stop() override;

    TdlgProgress *window() const { return m_window; }

private:
    static void pump();
    QPointer<TdlgProgress> m_window;
    std::vector<QPointer<QWidget>> m_disabled;
};
