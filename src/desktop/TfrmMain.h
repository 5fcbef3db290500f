#pragma once
// The main window: the side bar with its four sections, the menu and the status bar.

#include "analysis/AnalysisEngine.h"
#include "import/ImportFrame.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QToolBox;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);

    // The per-file import pipeline the three import commands run.
    void setFileImporter(FileImporter importer) { m_importer = std::move(importer); }
    // Shows "Utente: NAME" in the status bar ("admin" in any letter case shows as "admin").
    void setLoggedUser(const QString &name);
    // Closing asks for confirmation unless this is off (a failed login ends the program at once).
    void setConfirmClose(bool on) { m_confirmClose = on; }

    QAction *actGestioneUtenti, *actAggiornamento, *actImpostazioni, *actInformazioni, *actStorico;
    QAction *actAnagConducenti, *actAnagVeicoli, *actScadenze;
    QAction *actReportConducenti, *actReportVeicoli, *actVerificheIncrociate, *actViolazioni, *actRiepilogoViolazioni;
    QAction *actLettore, *actCaricaDaFile, *actCaricaDaCartella;
    QAction *actManuale, *actChiudi;
    QLabel *sbPanel0, *sbPanel1;
    QToolBox *sideBar;

    // The splash shown at start stays until 2000 ms after it appeared; FormShow closes it.
    void keepSplash(QWidget *splash, const QElapsedTimer &shownSince);
    // Once the window is on screen: the splash, the login, the logged-in user in the status bar
    // and, when one is due (updateCheckDue), the offer of an update check. False when the login did not
    // succeed: the window is then closed without asking and the program ends.
    bool FormShow();
    // True when the update question is due (UpdateCheck::questionDue with the configured address).
    bool updateCheckDue() const;
    // Runs the update dialog; true when the update server answered.
    bool runUpdateCheck();

    void actGestioneUtentiExecute();
    void actAggiornamentoExecute();
    void actImpostazioniExecute();
    void actInformazioniExecute();
    void actManualeExecute();
    // The infringement analysis and review of one driver over a period.
    void actViolazioniExecute();
    // "Rapporti conducenti": the driver reports of many drivers.
    void doReportConducente();
    // "Riepilogo violazioni": every driver's infringements over a period, analysed in parallel.
    void doRiepilogoViolazioni();
    // The driver register.
    void actAnagConducentiExecute();
    void actAnagVeicoliExecute();
    // The download history, unfiltered.
    void actStoricoExecute();
    // "Rapporti Veicoli": the vehicle reports dialog, shown as "Rapporti veicoli".
    void doReportVeicoli();
    // The cross-checks between vehicles and drivers (doReportVerificheIncrociate).
    void doReportVerificheIncrociate();
    // The downloads, cards and calibrations falling due.
    void actScadenzeExecute();

    // The analysis state lives here from one run to the next.
    AnalysisEngine analisi;
    ImportRun actCaricaDaFileExecute();
    ImportRun actCaricaDaCartellaExecute();
    ImportRun actLettoreExecute();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QAction *makeAction(const char *name, const QString &text);
    FileImporter m_importer;
    bool m_confirmClose = true;
    QPointer<QWidget> m_splash;
    QElapsedTimer m_splashShown;
};
