/*
 * Asks the update server for its descriptor without blocking the window, then tells the user what
 * came of it. bCercaClick starts one request and replyFinished receives its end, whether that is
 * normal, a timeout or an abort for size. A good answer goes on to judge, and finish closes the
 * check. m_reply doubles as the busy flag, so it has to be null whenever no request is running.
 * m_timedOut and m_tooLong record why a request was aborted, because the reply itself would show
 * just an error.
 */
#include "desktop/TdlgUpdate.h"

#include "core/DesktopService.h"
#include "import/ImportCommands.h"
#include "core/Interaction.h"
#include "core/UpdateCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TdlgUpdate::TdlgUpdate(QWidget *parent) : QDialog(parent), m_net(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("dlgUpdate"));
    setWindowTitle(QStringLiteral("Aggiornamento automatico"));

    lbInfo = new QLabel(this);
    lbInfo->setWordWrap(true);
    lbInfo->setTextFormat(Qt::RichText);
    lbInfo->setText(QStringLiteral("<b>Il programma contatterà il server degli aggiornamenti per verificare se esiste "
                                   "una versione più recente di quella in uso.</b><br><br>"
                                   "Per iniziare la verifica scegliere &lt;Cerca aggiornamenti&gt; e seguire le "
                                   "istruzioni"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    bChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    bChiudi->setObjectName(QStringLiteral("bChiudi"));
    bCerca = new QPushButton(QStringLiteral("Cerca aggiornamenti"), this);
    bCerca->setObjectName(QStringLiteral("bCerca"));
    bCerca->setDefault(true);
    connect(bChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(bCerca, &QPushButton::clicked, this, &TdlgUpdate::bCercaClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bCerca);
    buttons->addWidget(bChiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbInfo);
    layout->addWidget(pbProgress);
    layout->addLayout(buttons);
    layout->addWidget(sbStatus);
    setMinimumWidth(460);

    m_timer->setSingleShot(true);
    // abort() makes the reply emit finished, which leads to replyFinished. The flag has to be set
    // before the call, since replyFinished reads it to choose the message.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_timedOut = true;
            m_reply->abort();
        }
    });
}

TdlgUpdate::~TdlgUpdate()
{
    // A check still running ends with the window, without telling anyone.
    if (m_reply) {
        // Disconnecting comes first because abort() emits finished, and replyFinished would then
        // show a message and call finish on a window being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void TdlgUpdate::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A dialog gets a show event each time it is shown again; m_started limits the reset and the
    // automatic check to the first one.
    if (m_started)
        return;
    m_started = true;
    pbProgress->setValue(0);
    sbStatus->clearMessage();
    // The zero delay lets the show event complete first. Called directly, an invalid address would
    // raise its warning and close the dialog while it is still being shown.
    if (m_auto)
        QTimer::singleShot(0, this, &TdlgUpdate::bCercaClick);
}

QUrl TdlgUpdate::configuredDescriptorUrl()
{
    const QSettings ini(installationSettingsPath(), QSettings::IniFormat);
    return UpdateCheck::descriptorUrl(ini.value(QLatin1String(UpdateCheck::AddressKey)).toString());
}

void TdlgUpdate::bCercaClick()
{
    // The button is disabled during a check, but this method is public and also started by the
    // timer in showEvent, so a second call has to be turned away here.
    if (m_reply)
        return;
    // An address given through setDescriptorUrl wins; otherwise the setting is read anew at each
    // check, so a corrected file takes effect without a restart.
    const QUrl url = m_url.isEmpty() ? configuredDescriptorUrl() : m_url;
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        userInteraction().warning(
            QStringLiteral("L'indirizzo del server degli aggiornamenti non è impostato o non è valido "
                           "(impostazione %1 del file %2).")
                .arg(QLatin1String(UpdateCheck::AddressKey), installationSettingsPath()));
        // No request was sent, but whoever waits for checkFinished still has to hear that the
        // check is over.
        finish();
        return;
    }
    m_data.clear();
    m_timedOut = m_tooLong = false;
    bCerca->setEnabled(false);
    pbProgress->setValue(0);
    sbStatus->showMessage(QStringLiteral("Connessione al server degli aggiornamenti..."));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Cronarca/%1").arg(UpdateCheck::programVersion()));
    // A cached copy could hide a version published since, so the cache is bypassed.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_net->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Without a declared length the total is -1 and the maximum becomes 0, which Qt shows as a
        // busy bar. Capping both numbers at MaxDescriptorBytes keeps the casts to int in range.
        pbProgress->setMaximum(total > 0 ? int(qMin<qint64>(total, UpdateCheck::MaxDescriptorBytes)) : 0);
        pbProgress->setValue(int(qMin<qint64>(received, UpdateCheck::MaxDescriptorBytes)));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_data += m_reply->readAll();
        // Exactly MaxDescriptorBytes is still accepted; one byte more stops the transfer. abort()
        // may run replyFinished before it returns and so set m_reply to null, which is why nothing
        // after it may use the pointer.
        if (m_data.size() > UpdateCheck::MaxDescriptorBytes) { // no descriptor is that long
            m_tooLong = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &TdlgUpdate::replyFinished);
    // Arriving data does not restart the timer, so the limit covers the whole exchange and not the
    // gap between two blocks.
    m_timer->start(m_timeoutMs);
}

void TdlgUpdate::replyFinished()
{
    m_timer->stop();
    QNetworkReply *reply = m_reply;
    // Cleared before any message is shown, so that isChecking is already false and neither the
    // timer nor the destructor aborts a finished reply. The object is still emitting its signal,
    // hence deleteLater and not delete.
    m_reply = nullptr;
    reply->deleteLater();
    if (!m_tooLong && !m_timedOut)
        m_data += reply->readAll();
    // When no HTTP answer arrived the attribute is empty and toInt gives 0, which the range test
    // below counts as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    sbStatus->clearMessage();

    // Both kinds of abort also leave an error in the reply, so the flags are tested before it;
    // otherwise a timeout would be reported as an unreachable server. For the same reason 404 and
    // 410 come before the general error branch.
    if (m_timedOut) {
        userInteraction().warning(
            QStringLiteral("Il server degli aggiornamenti non ha risposto in tempo. Riprovare più tardi."));
    } else if (m_tooLong) {
        m_answered = true;
        userInteraction().information(QStringLiteral("Nessuna nuova versione è al momento disponibile"));
    } else if (status == 404 || status == 410) {
        userInteraction().information(QStringLiteral("Uno o più file non sono stati trovati sul server."));
    } else if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        userInteraction().warning(QStringLiteral("Impossibile verificare gli aggiornamenti: il server non è "
                                                 "raggiungibile o ha risposto con un errore.\n%1")
                                      .arg(reply->errorString()));
    } else {
        m_answered = true;
        judge(m_data);
    }
    finish();
}

void TdlgUpdate::judge(const QByteArray &descriptor)
{
    const UpdateCheck::Descriptor d = UpdateCheck::parseDescriptor(descriptor);
    // Text that yields no version is treated as "nothing new" and not as an error, so a server
    // answering with some other page does not alarm the user.
    if (!UpdateCheck::parseVersion(d.version)) {
        userInteraction().information(QStringLiteral("Nessuna nuova versione è al momento disponibile"));
        return;
    }
    if (!UpdateCheck::isNewer(d.version)) {
        userInteraction().information(
            QStringLiteral("Aggiornamento non necessario. Stai già usando la versione più recente di questo software."),
            QStringLiteral("Aggiornamento"));
        return;
    }
    const QString offer = QStringLiteral("È disponibile la versione %1 del programma (versione in uso: %2).")
                              .arg(d.version.trimmed(), UpdateCheck::programVersion());
    const QUrl page = UpdateCheck::downloadPage(d);
    // The newer version is announced even when the descriptor gives no usable page; just the
    // question about opening the browser is dropped.
    if (!page.isValid()) {
        userInteraction().information(offer + QStringLiteral("\nRivolgersi al fornitore per ottenerla."));
        return;
    }
    if (userInteraction().question(offer + QStringLiteral("\nSi vuole aprire la pagina da cui scaricarla ?")))
        desktopService().openUrl(page.toString());
}

// The signal goes out before the dialog closes, so a directly connected slot must not delete the
// dialog. The user may have closed the window while the request ran: the check then still
// completes, but accept is skipped and the earlier result stays.
void TdlgUpdate::finish()
{
    bCerca->setEnabled(true);
    emit checkFinished();
    if (isVisible())
        accept();
}
