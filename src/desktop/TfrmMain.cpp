/*
 * Builds the main window around a set of shared actions and opens the program's dialogs from them.
 * One QAction stands behind each command, so side bar, menu and keyboard all reach the same
 * handler. At start keepSplash is called before FormShow, which waits for the splash, asks for the
 * login and may offer an update check; a refused login closes the window. Most handlers open a
 * modal dialog on the stack, and the two that analyse single drivers pass it the window's own
 * engine. The import commands do nothing until setFileImporter has supplied the pipeline.
 */
#include "desktop/TfrmMain.h"

#include "core/AppPaths.h"
#include "core/Codec.h"
#include "core/DesktopService.h"
#include "import/ImportCommands.h"
#include "core/Interaction.h"
#include "core/Clock.h"
#include "core/UpdateCheck.h"
#include "desktop/TSplashForm.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "desktop/TdlgImpostazioni.h"
#include "desktop/TdlgUpdate.h"
#include "desktop/TdlgUserLogin.h"
#include "desktop/TfrmUtenti.h"
#include "desktop/TdlgReportAttivita.h"
#include "desktop/TdlgRiepilogoViolazioni.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "desktop/TdlgViolazioniConducente.h"
#include "desktop/TdlgDownloadHistory.h"
#include "desktop/TdlgDriver.h"
#include "desktop/TdlgDriverDetail.h"
#include "desktop/TdlgEventiAnomalie.h"
#include "desktop/TdlgVehicle.h"
#include "desktop/TdlgVehicleDetail.h"
#include "desktop/TdlgScadenze.h"
#include "desktop/TdlgVericheIncrociate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QPainter>
#include <QStatusBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The client area: a quiet background drawn to the window's size.
class Background : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient and the lettering are computed from the current size at each paint, so nothing
    // has to be updated when the window is resized.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xe9, 0xf4, 0xf3));
        g.setColorAt(1, QColor(0xc9, 0xd3, 0xd6));
        p.fillRect(rect(), g);
        QFont f = font();
        // The lettering is a twelfth of the height in points, but at least 18: a height of 720
        // gives 60, and one of 120 gives 18 instead of 10.
        f.setPointSize(qMax(18, height() / 12));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x1f, 0x8f, 0x8a, 90));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Cronarca"));
    }
};

// Turns a list of actions into a column of buttons for one section of the side bar. The page takes
// no ownership of the actions, which belong to the window.
QWidget *sectionPage(QWidget *parent, const QList<QAction *> &actions)
{
    auto *page = new QWidget(parent);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(6, 6, 6, 6);
    for (QAction *a : actions) {
        auto *b = new QToolButton(page);
        // As the default action it supplies the button's text, tip and enabled state, so a change
        // to the action shows here without further code.
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(30);
        l->addWidget(b);
    }
    // The stretch takes the spare height and keeps the buttons together at the top.
    l->addStretch();
    return page;
}
} // namespace

// The window owns the action, and the object name lets it be found with findChild. An action made
// here can be reached by the user only after it is added to a menu, a page or the window.
QAction *TfrmMain::makeAction(const char *name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Cronarca"));
    resize(1100, 720);
    InitApplication();

    actGestioneUtenti = makeAction("actGestioneUtenti", QStringLiteral("Gestione Utenti"));
    actAggiornamento = makeAction("actAggiornamento", QStringLiteral("Verifica aggiornamenti"));
    actImpostazioni = makeAction("actImpostazioni", QStringLiteral("Impostazioni generali"));
    actInformazioni = makeAction("actInformazioni", QStringLiteral("Informazioni sul programma ..."));
    actStorico = makeAction("actStorico", QStringLiteral("Storico dei download"));
    actAnagConducenti = makeAction("actAnagConducenti", QStringLiteral("Conducenti"));
    actAnagVeicoli = makeAction("actAnagVeicoli", QStringLiteral("Veicoli"));
    actScadenze = makeAction("actScadenze", QStringLiteral("Scadenze"));
    actReportConducenti = makeAction("actReportConducenti", QStringLiteral("Rapporti conducenti"));
    actReportVeicoli = makeAction("actReportVeicoli", QStringLiteral("Rapporti Veicoli"));
    actVerificheIncrociate = makeAction("actVerificheIncrociate", QStringLiteral("Verifiche incrociate"));
    actViolazioni = makeAction("actViolazioni", QStringLiteral("Violazioni conducente"));
    actRiepilogoViolazioni = makeAction("actRiepilogoViolazioni", QStringLiteral("Riepilogo violazioni"));
    actLettore = makeAction("actLettore", QStringLiteral("Lettore carte"));
    actCaricaDaFile = makeAction("actCaricaDaFile", QStringLiteral("Carica da file"));
    actCaricaDaCartella = makeAction("actCaricaDaCartella", QStringLiteral("Carica da Cartella"));
    actManuale = makeAction("actManuale", QStringLiteral("Manuale d'uso"));
    actChiudi = makeAction("actChiudi", QStringLiteral("Chiudi programma"));

    // Every command has its keys, shown in the menu and in the side bar's tips; they
    // work whichever section of the side bar is open.
    const std::pair<QAction *, QKeySequence> keys[] = {
        {actGestioneUtenti, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {actImpostazioni, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {actStorico, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {actAnagConducenti, QKeySequence(Qt::Key_F2)},
        {actAnagVeicoli, QKeySequence(Qt::Key_F3)},
        {actScadenze, QKeySequence(Qt::Key_F4)},
        {actViolazioni, QKeySequence(Qt::Key_F5)},
        {actRiepilogoViolazioni, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {actReportConducenti, QKeySequence(Qt::Key_F6)},
        {actReportVeicoli, QKeySequence(Qt::Key_F7)},
        {actVerificheIncrociate, QKeySequence(Qt::Key_F8)},
        {actLettore, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {actCaricaDaFile, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {actCaricaDaCartella, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {actManuale, QKeySequence(Qt::Key_F1)},
        {actChiudi, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    // A shortcut works only through a visible widget that holds the action, and the tool box shows
    // one page at a time. Adding the actions to the window itself keeps the keys alive for the
    // closed sections too.
    for (const auto &[action, key] : keys) {
        action->setShortcut(key);
        // The tip joins the text and the key in the platform's notation, for example "Scadenze
        // (F4)". Actions outside this table keep their plain text as the tip.
        action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), key.toString(QKeySequence::NativeText)));
        addAction(action);
    }

    connect(actGestioneUtenti, &QAction::triggered, this, &TfrmMain::actGestioneUtentiExecute);
    connect(actAggiornamento, &QAction::triggered, this, &TfrmMain::actAggiornamentoExecute);
    connect(actImpostazioni, &QAction::triggered, this, &TfrmMain::actImpostazioniExecute);
    connect(actInformazioni, &QAction::triggered, this, &TfrmMain::actInformazioniExecute);
    connect(actManuale, &QAction::triggered, this, &TfrmMain::actManualeExecute);
    connect(actViolazioni, &QAction::triggered, this, &TfrmMain::actViolazioniExecute);
    connect(actReportConducenti, &QAction::triggered, this, &TfrmMain::doReportConducente);
    connect(actRiepilogoViolazioni, &QAction::triggered, this, &TfrmMain::doRiepilogoViolazioni);
    connect(actAnagConducenti, &QAction::triggered, this, &TfrmMain::actAnagConducentiExecute);
    connect(actAnagVeicoli, &QAction::triggered, this, &TfrmMain::actAnagVeicoliExecute);
    connect(actStorico, &QAction::triggered, this, &TfrmMain::actStoricoExecute);
    connect(actReportVeicoli, &QAction::triggered, this, &TfrmMain::doReportVeicoli);
    connect(actScadenze, &QAction::triggered, this, &TfrmMain::actScadenzeExecute);
    connect(actVerificheIncrociate, &QAction::triggered, this, &TfrmMain::doReportVerificheIncrociate);
    // Closing from the menu goes through closeEvent, so it asks for the same confirmation as the
    // window's close button.
    connect(actChiudi, &QAction::triggered, this, &QWidget::close);
    // The import commands return an ImportRun for callers in code; when they are started from an
    // action the result is dropped.
    connect(actCaricaDaFile, &QAction::triggered, this, [this] { actCaricaDaFileExecute(); });
    connect(actCaricaDaCartella, &QAction::triggered, this, [this] { actCaricaDaCartellaExecute(); });
    connect(actLettore, &QAction::triggered, this, [this] { actLettoreExecute(); });

    sideBar = new QToolBox(this);
    sideBar->setObjectName(QStringLiteral("sideBar"));
    sideBar->setMinimumWidth(220);
    // The buttons appear in the order of these lists, and the sections in the order of the addItem
    // calls.
    sideBar->addItem(sectionPage(sideBar, {actGestioneUtenti, actAggiornamento, actImpostazioni, actInformazioni, actStorico}),
                     QStringLiteral("Principale"));
    sideBar->addItem(sectionPage(sideBar, {actAnagConducenti, actAnagVeicoli, actScadenze}), QStringLiteral("Anagrafiche"));
    sideBar->addItem(sectionPage(sideBar, {actReportConducenti, actViolazioni, actRiepilogoViolazioni, actReportVeicoli, actVerificheIncrociate}),
                     QStringLiteral("Rapporti"));
    sideBar->addItem(sectionPage(sideBar, {actLettore, actCaricaDaFile, actCaricaDaCartella}), QStringLiteral("Files"));

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sideBar);
    // Only the background has a stretch factor, so it takes the extra width when the window grows.
    row->addWidget(new Background(central), 1);
    setCentralWidget(central);

    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Principale"));
    menu->addAction(actGestioneUtenti);
    menu->addAction(actAggiornamento);
    menu->addAction(actManuale);
    menu->addSeparator();
    menu->addAction(actChiudi);

    statusBar()->setObjectName(QStringLiteral("sb1"));
    sbPanel0 = new QLabel(this);
    sbPanel1 = new QLabel(this);
    sbPanel0->setFixedWidth(300);
    // The fixed width keeps the panel from moving when setLoggedUser changes its text.
    sbPanel1->setFixedWidth(300);
    statusBar()->addWidget(sbPanel0);
    statusBar()->addWidget(sbPanel1);
}

void TfrmMain::setLoggedUser(const QString &name)
{
    // Names other than "admin" are shown as they were given.
    sbPanel1->setText(QStringLiteral("Utente: ") +
                      (name.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0 ? QStringLiteral("admin") : name));
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    // The question is asked only while m_confirmClose is on. FormShow switches it off after a
    // refused login, and ignoring the event is what keeps the window open.
    if (m_confirmClose &&
        !userInteraction().question(QStringLiteral("Attenzione. Il programma sta per essere terminato. Si vuole continuare ?"))) {
        e->ignore();
        return;
    }
    e->accept();
}

void TfrmMain::keepSplash(QWidget *splash, const QElapsedTimer &shownSince)
{
    // m_splash is a QPointer, so it turns null by itself if the splash is destroyed before
    // FormShow uses it.
    m_splash = splash;
    m_splashShown = shownSince;
}

bool TfrmMain::FormShow()
{
    if (m_splash) {
        // The wait is what is left of 2000 ms: after 1500 ms it lasts another 500, and after 2600
        // ms the value is negative and there is no wait. A timer that was never started gives 0.
        const qint64 left = m_splashShown.isValid() ? 2000 - m_splashShown.elapsed() : 0;
        if (left > 0) {
            // A local event loop waits without freezing the program, so the splash and the window
            // go on being painted.
            QEventLoop wait;
            QTimer::singleShot(int(left), &wait, &QEventLoop::quit);
            wait.exec();
        }
        // Tested again because events ran during the wait and the splash may have been destroyed
        // meanwhile.
        if (m_splash)
            m_splash->close();
        m_splash = nullptr;
    }

    TdlgUserLogin login(this);
    if (login.exec() != QDialog::Accepted) {
        // The confirmation must be off before close(), or closeEvent would ask the user and could
        // keep the window open without a login.
        setConfirmClose(false);
        close();
        return false;
    }
    // ActiveUser is read only after the login was accepted.
    setLoggedUser(ActiveUser.username);

    // The question is put only when the check is due. If it is declined neither date changes, so
    // this code records nothing and the question can come back at the next start.
    if (updateCheckDue() &&
        userInteraction().question(QStringLiteral("Si vuole verificare se esistono versioni più aggiornate del software ?"),
                                   QStringLiteral("Verifica aggiornamenti"))) {
        // Only a check the server answered counts; after one that got no answer the question
        // waits for the next day, so that an office without the server is not asked at every start.
        QString key;
        // The check ends in one of two dates, and key names the single setting that belongs to it,
        // so the save below writes just that one.
        if (runUpdateCheck()) {
            ActiveUser.LastUpdate = appClock().today();
            key = QStringLiteral("LASTUPDATE");
        } else {
            ActiveUser.LastUpdateFailed = appClock().today();
            key = QStringLiteral("LASTUPDATEFAILED");
        }
        // Stored now and by itself: other seats' settings stay as they are.
        if (dm)
            dm->SaveSettings({key});
    }
    return true;
}

bool TfrmMain::updateCheckDue() const
{
    // Both dates and the validity of the configured address go into the decision, which is made in
    // one place by UpdateCheck and depends on today's date from appClock().
    return UpdateCheck::questionDue(appClock().today(), ActiveUser.LastUpdate, ActiveUser.LastUpdateFailed,
                                    TdlgUpdate::configuredDescriptorUrl().isValid());
}

bool TfrmMain::runUpdateCheck()
{
    TdlgUpdate dlg(this);
    // FormShow and the menu command both come through here, so the dialog runs in automatic mode
    // in either case.
    dlg.setAuto(true);
    dlg.exec();
    // Read after exec() has returned, when the check is over. The dates in ActiveUser are left to
    // the caller, and FormShow sets them.
    return dlg.serverAnswered();
}

void TfrmMain::actGestioneUtentiExecute()
{
    // The action stays enabled for everybody, so the right is tested here, where each way of
    // starting the command passes.
    if (!ActiveUser.isadmin) {
        userInteraction().information(QStringLiteral("Operazione abilitata solo per utenti amministratori"));
        return;
    }
    TfrmUtenti users(this);
    users.exec();
}

void TfrmMain::actAggiornamentoExecute() { runUpdateCheck(); }

void TfrmMain::actImpostazioniExecute()
{
    // The dialog starts from what the archive holds now: other seats may have changed some
    // settings since this start. Only what the user changes in it is written.
    if (dm)
        dm->refreshSettings();
    // The copy is taken after the refresh and before the dialog. Taken earlier, changes that came
    // from other seats would look like this user's own and be written again.
    const TUser before = ActiveUser;
    TdlgImpostazioni dlg(this);
    // After a cancel, or without an archive, nothing is written.
    if (dlg.exec() != QDialog::Accepted || !dm)
        return;
    // Only the settings that differ between the copy and ActiveUser are saved.
    if (!dm->SaveSettings(Tdm::changedSettings(before, ActiveUser))) {
        ActiveUser = before; // the program goes on with the settings the archive holds
        userInteraction().warning(QStringLiteral("Impossibile salvare le impostazioni nell'archivio."));
    }
}

void TfrmMain::actInformazioniExecute()
{
    // The splash form also serves as the information window, here with its close button shown so
    // that the user can dismiss it.
    TSplashForm about(this);
    about.version->setText(QStringLiteral("Versione 1.67"));
    about.lbInfo->clear();
    about.bClose->setVisible(true);
    about.exec();
}

void TfrmMain::actViolazioniExecute()
{
    // This flag lives outside the window, so it is set again at each opening and does not depend
    // on what an earlier dialog left in it.
    SelectItemsViolazioni = true;
    // The dialog works on the window's engine by reference. The driver reports use the same one,
    // and since both dialogs are modal they do not run over each other.
    TdlgViolazioniConducente dlg(analisi, this);
    dlg.exec();
}

void TfrmMain::doReportConducente()
{
    TdlgReportAttivita dlg(analisi, this);
    dlg.setWindowTitle(QStringLiteral("Rapporti conducenti"));
    dlg.exec();
}

void TfrmMain::doRiepilogoViolazioni()
{
    // Unlike the two analysis dialogs above, this one is not given the window's engine.
    TdlgRiepilogoViolazioni dlg(this);
    dlg.exec();
}

void TfrmMain::actAnagConducentiExecute()
{
    TdlgDriver dlg(this);
    // A calendar day with data opens its detail over the register.
    connect(&dlg, &TdlgDriver::dayDetailRequested, &dlg, [&dlg](int driversId, QDate day) {
        TdlgDriverDetail detail(&dlg);
        // The detail is loaded for the driver and day before it is shown, and the register stays
        // open beneath it until the detail closes.
        detail.InitForm(driversId, TDateTime::fromQDate(day));
        detail.exec();
    });
    dlg.exec();
}

void TfrmMain::actStoricoExecute()
{
    TdlgDownloadHistory dlg(this);
    // The filter 0 asks for the whole history rather than a part of it.
    dlg.setFilter(0);
    dlg.exec();
}

void TfrmMain::actAnagVeicoliExecute()
{
    TdlgVehicle dlg(this);
    // Works like the driver register, but the signal also brings the vehicle's registration (vrn)
    // and vin, which the detail receives along with the id.
    connect(&dlg, &TdlgVehicle::dayDetailRequested, &dlg,
            [&dlg](int vehiclesId, QDate day, const QString &vrn, const QString &vin) {
                TdlgVehicleDetail detail(&dlg);
                detail.InitForm(vehiclesId, TDateTime::fromQDate(day), vrn, vin);
                detail.exec();
            });
    dlg.exec();
}

void TfrmMain::doReportVeicoli()
{
    TdlgEventiAnomalie dlg(this);
    dlg.setWindowTitle(QStringLiteral("Rapporti veicoli"));
    dlg.exec();
}

void TfrmMain::doReportVerificheIncrociate()
{
    TdlgVericheIncrociate dlg(this);
    dlg.setWindowTitle(QStringLiteral("Verifiche Incrociate"));
    dlg.exec();
}

void TfrmMain::actScadenzeExecute()
{
    TdlgScadenze dlg(this);
    dlg.exec();
}

void TfrmMain::actManualeExecute()
{
    // The name is simply appended, so workdir() has to end with a separator.
    const QString manual = workdir() + QStringLiteral("manuale.pdf");
    // The file is looked for first, so that a missing manual and a manual that cannot be opened
    // give different messages.
    if (!QFileInfo::exists(manual)) {
        userInteraction().warning(QStringLiteral("Il manuale d'uso %1 non è stato trovato.").arg(manual));
        return;
    }
    if (!desktopService().openFile(manual))
        userInteraction().warning(QStringLiteral("Impossibile aprire il manuale d'uso %1.").arg(manual));
}

// Without an importer the command returns a default ImportRun and shows nothing, so
// setFileImporter has to be called before the user can import.
ImportRun TfrmMain::actCaricaDaFileExecute()
{
    if (!m_importer)
        return {};
    // The command object lives for this one call; the window keeps only the importer between
    // imports.
    return ImportCommands(m_importer).actCaricaDaFileExecute();
}

ImportRun TfrmMain::actCaricaDaCartellaExecute()
{
    // Same rule as for single files: no importer, no folder import and an empty result.
    if (!m_importer)
        return {};
    return ImportCommands(m_importer).actCaricaDaCartellaExecute();
}

ImportRun TfrmMain::actLettoreExecute()
{
    // The card reader also needs the importer, since what it reads goes through the same pipeline
    // as the files.
    if (!m_importer)
        return {};
    return ImportCommands(m_importer).actLettoreExecute();
}
