/*
 * Shows the progress of long work that runs in the interface thread, and lets the user ask it to
 * stop. WidgetProgressSink creates the window in start(), disables the other windows and, on most
 * updates, lets Qt process waiting events so that texts and clicks get through. Stopping is
 * cooperative: the button only sets a flag, and the work must ask stopRequested() regularly.
 * stop() gives the other windows back and has to follow every start().
 */
#include "desktop/TdlgProgress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TdlgProgress::TdlgProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("dlgProgress"));
    setProperty("rememberLayout", false); // sized by its lines
    setWindowTitle(QStringLiteral("Elaborazione dati in corso ..."));
    auto *layout = new QVBoxLayout(this);
    auto makeLabel = [this, layout](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(420);
        layout->addWidget(l);
        return l;
    };
    lblTitle = makeLabel("lblTitle");
    lblFileName = makeLabel("lblFileName");
    lblInfo = makeLabel("lblInfo");
    AdvProgressBar1 = new QProgressBar(this);
    AdvProgressBar1->setObjectName(QStringLiteral("AdvProgressBar1"));
    AdvProgressBar1->setTextVisible(true);
    layout->addWidget(AdvProgressBar1);
    btnTermina = new QPushButton(QStringLiteral("Termina operazione"), this);
    btnTermina->setObjectName(QStringLiteral("btnTermina"));
    QFont f = btnTermina->font();
    f.setBold(true);
    btnTermina->setFont(f);
    btnTermina->setAutoDefault(false);
    layout->addWidget(btnTermina, 0, Qt::AlignHCenter);
    connect(btnTermina, &QPushButton::clicked, this, [this] { FTermina = true; });
    connect(AdvProgressBar1, &QProgressBar::valueChanged, this, [this] { updateBarColour(); });
    // No value has changed yet, so the first colour must be set by hand.
    updateBarColour();
}

void TdlgProgress::keyPressEvent(QKeyEvent *e)
{
    // QDialog would close on Escape and hide the window while the work goes on.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TdlgProgress::setPosition(int value) { AdvProgressBar1->setValue(value); }

void TdlgProgress::updateBarColour()
{
    // Colour levels: green up to 70 %, amber up to 90 %, then red.
    const int span = AdvProgressBar1->maximum() - AdvProgressBar1->minimum();
    // Whole percent, rounded down: 150 in a range of 0 to 200 gives 75, amber. Exactly 70 is
    // already amber and 90 already red. An empty range counts as 0 and avoids dividing by zero.
    const int pct = span > 0 ? (AdvProgressBar1->value() - AdvProgressBar1->minimum()) * 100 / span : 0;
    const char *colour = pct >= 90 ? "#d9534f" : pct >= 70 ? "#f0ad4e" : "#3aa6a0";
    AdvProgressBar1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(QLatin1String(colour)));
}

void WidgetProgressSink::pump() { QApplication::processEvents(QEventLoop::AllEvents); }

void WidgetProgressSink::start(const QString &title, const QString &fileName, const QString &info)
{
    // Ends a run still open, so its disabled windows are released first.
    stop();
    m_window = new TdlgProgress();
    // stop() deletes the window itself after close(), so Qt must not delete it too.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->AdvProgressBar1->setVisible(false);
    m_window->AdvProgressBar1->setValue(0);
    m_window->lblTitle->setText(title);
    m_window->lblFileName->setText(fileName);
    m_window->lblInfo->setText(info);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Windows already disabled are not recorded, so stop() will not enable them by mistake.
        if (w != m_window && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            m_disabled.emplace_back(w);
        }
    }
    // The final size is needed before the window can be centred.
    m_window->adjustSize();
    if (QScreen *s = QApplication::primaryScreen())
        m_window->move(s->availableGeometry().center() - m_window->rect().center());
    m_window->show();
    pump();
}

void WidgetProgressSink::setTitle(const QString &msg)
{
    if (m_window)
        m_window->lblTitle->setText(msg);
    pump();
}

void WidgetProgressSink::setFileName(const QString &msg)
{
    if (m_window)
        m_window->lblFileName->setText(msg);
    pump();
}

void WidgetProgressSink::setInfo(const QString &msg)
{
    if (m_window)
        m_window->lblInfo->setText(msg);
    pump();
}

void WidgetProgressSink::setLimits(int min, int max)
{
    if (m_window)
        m_window->AdvProgressBar1->setRange(min, max);
}

void WidgetProgressSink::stepBy(int count)
{
    if (m_window) {
        m_window->AdvProgressBar1->setVisible(true);
        // QProgressBar ignores values outside its range: at 9 of 10, a step of 3 leaves it at 9.
        m_window->setPosition(m_window->AdvProgressBar1->value() + count);
    }
    pump();
}

bool WidgetProgressSink::stopRequested()
{
    // Events are processed first, so a click still waiting counts in this very call.
    pump();
    return m_window && m_window->getEvtTermina();
}

void WidgetProgressSink::stop()
{
    for (auto &w : m_disabled)
        if (w)
            w->setEnabled(true);
    m_disabled.clear();
    if (m_window) {
        m_window->close();
        delete m_window;
    }
}
