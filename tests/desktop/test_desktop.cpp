#include "UpgradeFixture.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "archive/db/Database.h"
#include "archive/db/DbRecord.h"
#include "core/DesktopService.h"
#include "import/ImportCommands.h"
#include "core/Interaction.h"
#include "archive/PasswordHash.h"
#include "archive/db/Statement.h"
#include "desktop/TSplashForm.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "desktop/TdlgImpostazioni.h"
#include "desktop/TdlgProgress.h"
#include "desktop/TdlgRiepilogo.h"
#include "desktop/TdlgUpdate.h"
#include "desktop/TdlgUserLogin.h"
#include "desktop/TdlgUtenti.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmUtenti.h"
#include "desktop/TurquoiseGray.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using Kind = ScriptedInteraction::Kind;

namespace {
const QString AdminPassword = QStringLiteral("Prova-Admin-1");
const QString UpdateQuestion = QStringLiteral("Si vuole verificare se esistono versioni più aggiornate del software ?");
// Has the form that shown() produces: title, text and default button. It is built from the
// constant above, which is initialised first because both stand in this order in one file.
const QString UpdateQuestionShown = QStringLiteral("Verifica aggiornamenti | ") + UpdateQuestion + QStringLiteral(" [Sì]");

// Acts on the next modal dialog of type D as soon as it is open (its exec() runs meanwhile).
template <class D>
QPointer<QTimer> onModal(std::function<void(D *)> act)
{
    // A modal exec() blocks its caller but runs an event loop of its own, so a timer started
    // beforehand keeps firing and can reach the dialog. It looks every 10 ms whether the active
    // modal widget is a D.
    auto *timer = new QTimer;
    // Shared ownership keeps the stopwatch alive in the lambda after onModal has returned.
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, [timer, since, act] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            // Stopped before act runs, because act may itself process events and must not be
            // entered a second time. The timer is deleted later since this code is running inside
            // its own signal.
            timer->stop();
            timer->deleteLater();
            act(d);
        } else if (since->elapsed() > 15000) {
            // After 15 seconds the watch ends without calling act, so it does not linger for the
            // rest of the run. A test that must know whether act ran has to record it, as some
            // below do with a flag.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    // The QPointer turns null once the timer has deleted itself, so a caller can delete what it
    // points to in either case.
    return timer;
}

void loginAs(const QString &user, const QString &password)
{
    // Only arms the watcher and returns; the login happens later, when the dialog opens. For that
    // reason user and password are captured by value, as the references would no longer be valid
    // by then.
    onModal<TdlgUserLogin>([user, password](TdlgUserLogin *d) {
        d->edUserName->setText(user);
        d->edPassword->setText(password);
        d->bOK->click();
    });
}

// A one-page HTTP server on 127.0.0.1: answers every request with status and body, or never.
class TinyHttpServer : public QObject {
public:
    int status = 200;
    QByteArray body;
    bool silent = false;
    // First line of each complete request, such as "GET /download/update.inf HTTP/1.1", in order
    // of arrival.
    QStringList requests;

    TinyHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &TinyHttpServer::serve);
        // No port is given, so the system picks a free one, which base() then reads back. Parallel
        // runs therefore do not compete for a fixed port.
        m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // An address where nothing listens any more.
    static QString deadBase()
    {
        // Takes a free port and gives it up again, so a connection to it is normally refused at
        // once and the test need not wait for a timeout.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        const quint16 port = s.serverPort();
        s.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

private:
    void serve()
    {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied each time.
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                // A request can arrive in pieces. The bytes received so far are kept as a property
                // on the socket itself, which keeps connections apart, and nothing is answered
                // before the blank line that ends the headers.
                QByteArray got = s->property("got").toByteArray() + s->readAll();
                s->setProperty("got", got);
                if (!got.contains("\r\n\r\n"))
                    return;
                requests << QString::fromLatin1(got.left(got.indexOf("\r\n")));
                // The request is already recorded at this point. The connection stays open without
                // an answer, so the client has to reach its own time limit.
                if (silent)
                    return;
                // Content-Length is taken from the body, so a test can change body freely. The "X"
                // merely fills the place of the reason phrase after the status number.
                s->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\n"
                         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Closes only after the pending bytes have been written, so the answer is not cut
                // off.
                s->disconnectFromHost();
            });
        }
    }
    QTcpServer m_server;
};

// Each message and question as the user sees it: "title | text", questions with their default
// button; an empty title is the application's.
QStringList shown(const ScriptedInteraction &ui, Kind kind)
{
    // Entries keep the order of the log and other kinds are skipped. A question whose default is
    // yes ends in " [Sì]", so comparing these lines checks the default button as well.
    QStringList r;
    for (const auto &e : ui.log())
        if (e.kind == kind)
            r << (e.title.isEmpty() ? QStringLiteral("(Cronarca)") : e.title) + QStringLiteral(" | ") + e.text +
                     (kind == Kind::Question ? (e.defaultYes ? QStringLiteral(" [Sì]") : QStringLiteral(" [No]")) : QString());
    return r;
}

void setUpdateAddress(const QString &address)
{
    // The settings object writes its changes at the latest when it is destroyed on return, so the
    // program finds the new address when it opens the file afterwards. The slash in the key
    // separates the section from the entry.
    QSettings ini(installationSettingsPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Aggiornamento/Indirizzo"), address);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one of the same name. init and cleanup run around each row, not just
// around each function. Users and settings committed by one test are still there for the next
// ones.
class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowTitlesAreTheirOwnTexts();
    void readmePictures();
    void loginCancelledEndsTheProgram();
    void loginRules_data();
    void loginRules();
    void plainTextPasswordIsHashedAtTheFirstLogin();
    void loggedInAdminShowsInStatusBarAndUpdateQuestionFollowsTheClock_data();
    void loggedInAdminShowsInStatusBarAndUpdateQuestionFollowsTheClock();
    void lastUpdateIsRecordedOnlyWhenTheServerAnswered_data();
    void lastUpdateIsRecordedOnlyWhenTheServerAnswered();

    void userFormRefusals_data();
    void userFormRefusals();
    void passwordBoxesKeepOrReplaceTheStoredPassword();
    void cancelledNewUserLeavesNoRow();
    void adminAccountKeepsNameAndRights();
    void deletingAsksFirstAndNeverRemovesAdmin();
    void userManagementIsForAdministratorsOnly();
    void userRowHeldElsewhereIsNeitherEditedNorDeleted();

    void settingsShowActiveUserAndItaliaPreset();
    void settingsAnnullaChangesNothing();
    void settingsOkIsSavedInTheArchive();
    void settingsOkKeepsWhatAnotherSeatChanged();
    void settingsRefusedTextKeepsTheDialogOpen_data();
    void settingsRefusedTextKeepsTheDialogOpen();

    void updateDialogTellsTheOutcome_data();
    void updateDialogTellsTheOutcome();
    void silentServerIsAClearMessage();

private:
    // Reads in the program's own connection, so uncommitted changes are visible as well. A test
    // that has to prove a commit rolls back first and reads afterwards.
    QStringList archiveRows(const QString &sql) { return UpgradeFixture::rows(m_dm->Database1(), sql); }
    void addUser(const QString &name, const QString &passwd, bool enabled);
    int userCount() { return archiveRows(QStringLiteral("SELECT COUNT(*) FROM UTENTI")).first().toInt(); }
    void selectUser(TfrmUtenti &w, const QString &name);

    QTemporaryDir m_dir;
    // Declared after the folder and therefore destroyed before it, so the archive is closed before
    // its file is deleted.
    std::unique_ptr<Tdm> m_dm;
    ScriptedInteraction m_ui;
    RecordingDesktopService m_desktop;
    FixedClock m_clock{TDateTime::fromDateTime(2024, 5, 20, 9, 30)}; // set again before each test
    // State of ActiveUser after the settings were loaded and before anyone logged in; init()
    // copies it back for each test.
    TUser m_settings;
};

void TestDesktop::initTestCase()
{
    // Keeps QStandardPaths away from the real per-user folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Has to come before the first use of installationSettingsPath(), which depends on the working
    // folder. The comparison below confirms that the settings file in the temporary folder is the
    // one in use.
    setWorkdir(m_dir.path());
    // the installation settings file lives in the program folder when it exists there
    QFile ini(m_dir.path() + QStringLiteral("/cronarca.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();
    QCOMPARE(installationSettingsPath(), ini.fileName());

    const QString archive = m_dir.path() + QStringLiteral("/TACHO.FDB");
    UpgradeFixture::makeCurrent(archive);
    m_dm = std::make_unique<Tdm>();
    m_dm->openArchive(archive);
    QVERIFY(m_dm->LoadSettings());
    QVERIFY(m_dm->createAdminAccount(AdminPassword));
    // An account with a valid password that is switched off, needed for the "disabled user" login
    // and as an ordinary account later.
    addUser(QStringLiteral("spento"), PasswordHash::hash(QStringLiteral("Spento-1")), false);
    m_settings = ActiveUser;
    // The program keeps plain pointers to these members from here on, so cleanupTestCase has to
    // withdraw them before the test object is destroyed.
    setUserInteraction(&m_ui);
    setDesktopService(&m_desktop);
    setAppClock(&m_clock);
}

void TestDesktop::init()
{
    ActiveUser = m_settings;
    // One test moves the clock forward by hours and days, so it returns to the starting time here.
    m_clock.set(TDateTime::fromDateTime(2024, 5, 20, 9, 30));
    // Assigned into the same object, so the pointer registered in initTestCase stays valid.
    m_ui = ScriptedInteraction(); // no answer left over from another test
    m_desktop.calls.clear();
    setUpdateAddress(QString());
}

void TestDesktop::cleanup()
{
    // whatever a test left behind in the one transaction goes
    m_dm->Transaction1().rollbackRetaining();
}

void TestDesktop::cleanupTestCase()
{
    setAppClock(nullptr);
    setDesktopService(nullptr);
    setUserInteraction(nullptr);
    // The data module goes while the working folder is still set and before the temporary folder
    // is removed.
    m_dm.reset();
    setWorkdir(QString());
}

void TestDesktop::addUser(const QString &name, const QString &passwd, bool enabled)
{
    auto q = m_dm->creaQuery(QStringLiteral("INSERT INTO UTENTI (USERNAME, PASSWD, UFFICIO, ISADMIN, CANPUBLISH, ABILITATO) "
                                            "VALUES (:U, :P, 'Sede', 'N', 'N', :A)"));
    q->setText(QStringLiteral("U"), name);
    q->setText(QStringLiteral("P"), passwd);
    q->setText(QStringLiteral("A"), enabled ? QStringLiteral("S") : QStringLiteral("N"));
    q->execute();
    // Committed so that the cleanup rollback does not remove the user and a second connection can
    // see the row. The retaining form keeps the transaction usable for what follows.
    m_dm->Transaction1().commitRetaining();
}

void TestDesktop::selectUser(TfrmUtenti &w, const QString &name)
{
    for (int r = 0; r < w.grid->rowCount(); ++r)
        if (w.grid->item(r, TfrmUtenti::ColNickname)->text() == name)
            w.grid->selectRow(r);
    // When no row has the name, the earlier selection stays and this comparison reports it. A
    // failure returns only from this helper, not from the calling test.
    QCOMPARE(w.grid->item(w.grid->currentRow(), TfrmUtenti::ColNickname)->text(), name);
}

// ---- start-up and login ----

void TestDesktop::windowTitlesAreTheirOwnTexts()
{
    TfrmMain main;
    TdlgUserLogin login;
    TfrmUtenti users;
    TdlgUtenti user;
    TdlgImpostazioni settings;
    TdlgUpdate update;
    TdlgProgress progress;
    TdlgRiepilogo summary;
    const QStringList titles = {main.windowTitle(),     login.windowTitle(),    users.windowTitle(),
                                user.windowTitle(),     settings.windowTitle(), update.windowTitle(),
                                progress.windowTitle(), summary.windowTitle()};
    // Same order as the windows listed above; a new window needs its title in both places.
    QCOMPARE(titles, (QStringList{"Cronarca", "Login Utente", "Gestione Utenti", "Scheda Utente", "Impostazioni",
                                  "Aggiornamento automatico", "Elaborazione dati in corso ...",
                                  "Riepilogo Importazione File..."}));
}

// CRONARCA_SCREENSHOTS=folder keeps pictures of the login and the main window for the README,
// each under a plain title bar that shows its window title.
void TestDesktop::readmePictures()
{
    // Without the variable the test is skipped, so ordinary runs write no pictures.
    const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("CRONARCA_SCREENSHOTS not set");
    applyTurquoiseGray(*qApp);
    auto framed = [](QWidget &w) {
        // grab() draws only the widget, as the real title bar belongs to the window system. The
        // picture is therefore made 26 pixels taller and the title painted in that strip: a body
        // of 960 by 640 becomes 960 by 666.
        const QPixmap body = w.grab();
        const int bar = 26;
        QImage picture(body.width(), body.height() + bar, QImage::Format_RGB32);
        QPainter p(&picture);
        p.fillRect(0, 0, body.width(), bar, QColor(0x3b, 0x47, 0x4f));
        QFont f = w.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, body.width(), bar), Qt::AlignCenter, w.windowTitle());
        p.drawPixmap(0, bar, body);
        return picture;
    };
    TdlgUserLogin login;
    login.show();
    QVERIFY(framed(login).save(dir + QStringLiteral("/login.png")));
    TfrmMain main;
    main.resize(960, 640);
    main.setLoggedUser(QStringLiteral("admin"));
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTest::qWait(200); // the side bar settles its layout
    QVERIFY(framed(main).save(dir + QStringLiteral("/main.png")));
    // The style sheet belongs to the whole application and would otherwise stay in force for the
    // tests that follow.
    qApp->setStyleSheet(QString());
}

void TestDesktop::loginCancelledEndsTheProgram()
{
    TfrmMain w;
    w.show();
    TSplashForm splash;
    splash.show();
    w.keepSplash(&splash, QElapsedTimer()); // its time is up
    // Armed before FormShow, which opens the login and does not return until it is closed.
    onModal<TdlgUserLogin>([](TdlgUserLogin *d) { d->bAnnulla->click(); });
    // A false result tells the caller that there is no logged-in user and the program should end;
    // splash and main window have to be hidden by then.
    QVERIFY(!w.FormShow());
    QVERIFY(!splash.isVisible());
    QVERIFY(!w.isVisible());
    QVERIFY(m_ui.log().empty()); // closed without the confirmation question
    QCOMPARE(ActiveUser.uid, 0);
}

void TestDesktop::loginRules_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: logged in

    QTest::newRow("no name") << "" << AdminPassword << "Inserire Nome Utente e Password";
    QTest::newRow("no password") << "admin" << "" << "Inserire Nome Utente e Password";
    // Names must match exactly. SQL ignores trailing blanks when comparing text, so "admin " would
    // equal "admin" in a plain WHERE clause; the row after this one makes sure it is refused all
    // the same.
    QTest::newRow("other letter case") << "Admin" << AdminPassword << "Nome utente non presente in archivio";
    QTest::newRow("trailing blank") << "admin " << AdminPassword << "Nome utente non presente in archivio";
    // The password is wrong only in its letter case.
    QTest::newRow("wrong password") << "admin" << "prova-admin-1" << "La password inserita non è valida";
    // The password is right here, so the message can come only from the disabled account.
    QTest::newRow("disabled user") << "spento" << "Spento-1" << "L'utente non è abilitato all'uso del programma.";
    QTest::newRow("admin") << "admin" << AdminPassword << "";
}

void TestDesktop::loginRules()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    TdlgUserLogin d;
    d.edUserName->setText(user);
    d.edPassword->setText(password);
    // Calls the handler directly without exec(), so no dialog loop is running and the outcome can
    // be read at once.
    d.bOKClick();
    if (message.isEmpty()) {
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(m_ui.log().empty());
        QCOMPARE(ActiveUser.username, user);
        QVERIFY(ActiveUser.isadmin);
        QVERIFY(ActiveUser.uid > 0);
    } else {
        // Rejected is also the value of a dialog that was never closed, so this shows that a
        // refused login did not accept the dialog.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(m_ui.texts(Kind::Warning), QStringList{message});
        QCOMPARE(ActiveUser.uid, 0);
    }
}

void TestDesktop::plainTextPasswordIsHashedAtTheFirstLogin()
{
    // Stores the password as readable text, the form that the first successful login is to
    // replace.
    addUser(QStringLiteral("storico"), QStringLiteral("Vecchia-1"), true);
    const QString stored = QStringLiteral("SELECT PASSWD FROM UTENTI WHERE USERNAME = 'storico'");
    TdlgUserLogin wrong;
    wrong.edUserName->setText(QStringLiteral("storico"));
    wrong.edPassword->setText(QStringLiteral("vecchia-1"));
    wrong.bOKClick();
    QCOMPARE(archiveRows(stored), QStringList{"Vecchia-1"}); // a failed login changes nothing
    // The first pass logs in against plain text and converts it, the second against the stored
    // hash. Both must succeed and leave a hash that still fits the password.
    for (int i = 0; i < 2; ++i) {
        TdlgUserLogin d;
        d.edUserName->setText(QStringLiteral("storico"));
        d.edPassword->setText(QStringLiteral("Vecchia-1"));
        d.bOKClick();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const QString now = archiveRows(stored).first();
        QVERIFY(PasswordHash::isHash(now));
        QVERIFY(PasswordHash::verify(QStringLiteral("Vecchia-1"), now));
    }
}

void TestDesktop::loggedInAdminShowsInStatusBarAndUpdateQuestionFollowsTheClock_data()
{
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<bool>("configured"); // an update address in the installation settings
    QTest::addColumn<bool>("asked");
    // The limit lies between six and seven days. A negative number stands for a user with no
    // recorded check, and without an address the question never comes up.
    QTest::newRow("6 days") << 6 << true << false;
    QTest::newRow("7 days") << 7 << true << true;
    QTest::newRow("never checked") << -1 << true << true;
    QTest::newRow("never checked, no address") << -1 << false << false;
}

void TestDesktop::loggedInAdminShowsInStatusBarAndUpdateQuestionFollowsTheClock()
{
    QFETCH(int, daysAgo);
    QFETCH(bool, configured);
    QFETCH(bool, asked);
    setUpdateAddress(configured ? TinyHttpServer::deadBase() : QString());
    // Set to 15:00 of that day while the clock stands at 9:30. Seven days before 20 May is 13 May
    // at 15:00, only 6 days and 18.5 hours ago, and the question is still expected: calendar days
    // count, not full periods of 24 hours.
    ActiveUser.LastUpdate = daysAgo < 0 ? TDateTime() : m_clock.today().addDays(-daysAgo).addSecs(15 * 3600);
    const TDateTime before = ActiveUser.LastUpdate;
    TfrmMain w;
    w.show();
    loginAs(QStringLiteral("admin"), AdminPassword);
    // An answer is queued only where a question is expected, so that none is left to be taken by
    // the closing question below.
    if (asked)
        m_ui.queueAnswer(false); // no check now
    QVERIFY(w.FormShow());
    QCOMPARE(w.sbPanel1->text(), QStringLiteral("Utente: admin"));
    QCOMPARE(shown(m_ui, Kind::Question), asked ? QStringList{UpdateQuestionShown} : QStringList{});
    QCOMPARE(ActiveUser.LastUpdate, before); // "No" records nothing

    // Closing asks first; "No" keeps the window.
    m_ui.clear();
    m_ui.queueAnswer(false);
    // close() returns false when the window refuses to close.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    m_ui.queueAnswer(true);
    QVERIFY(w.close());
    // Two entries because close() was called twice, once for each answer.
    QCOMPARE(shown(m_ui, Kind::Question),
             QStringList(2, QStringLiteral("(Cronarca) | Attenzione. Il programma sta per essere terminato. Si vuole "
                                           "continuare ? [Sì]")));
}

void TestDesktop::lastUpdateIsRecordedOnlyWhenTheServerAnswered_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("server answers") << true;
    QTest::newRow("no server") << false;
}

void TestDesktop::lastUpdateIsRecordedOnlyWhenTheServerAnswered()
{
    QFETCH(bool, serverUp);
    TinyHttpServer server;
    server.body = "VERSION=1.67\n";
    setUpdateAddress(serverUp ? server.base() : TinyHttpServer::deadBase());
    // Thirty days is well past the week, so the question is due at the first start in both rows.
    const TDateTime old = m_clock.today().addDays(-30);
    ActiveUser.LastUpdate = old;
    const TDateTime start = m_clock.nowLocal();
    // One start of the program on the clock's day: login, and the answer to the update question.
    auto startProgram = [this](bool answer) {
        m_ui.clear();
        TfrmMain w;
        w.show();
        loginAs(QStringLiteral("admin"), AdminPassword);
        m_ui.queueAnswer(answer);
        // Runs the login through the watcher armed above. A failed check leaves only this lambda
        // and the test carries on.
        QVERIFY(w.FormShow());
        // No closing question can enter the log after this, so the caller finds only the messages
        // of the start-up.
        w.setConfirmClose(false);
    };
    startProgram(true); // check now
    QCOMPARE(shown(m_ui, Kind::Question), QStringList{UpdateQuestionShown});
    // Only an answer from the server moves the date to today; after a failed attempt the old one
    // stays and the failure has a date of its own.
    QCOMPARE(ActiveUser.LastUpdate, serverUp ? m_clock.today() : old);
    {
        // In the archive at once: nothing is written when the program closes.
        const TUser inMemory = ActiveUser;
        // Both dates are emptied in memory and open changes rolled back before reading again, so
        // the value compared below can only come from committed data. The whole user record is put
        // back afterwards for the next starts.
        ActiveUser.LastUpdate = ActiveUser.LastUpdateFailed = TDateTime();
        m_dm->Transaction1().rollbackRetaining();
        QVERIFY(m_dm->refreshSettings());
        QCOMPARE(serverUp ? ActiveUser.LastUpdate : ActiveUser.LastUpdateFailed, m_clock.today());
        ActiveUser = inMemory;
    }
    if (serverUp) {
        // The configured address has no path; the program adds "/download/update.inf" itself and
        // asks just once.
        QCOMPARE(server.requests, QStringList{"GET /download/update.inf HTTP/1.1"});
        QCOMPARE(shown(m_ui, Kind::Information),
                 QStringList{"Aggiornamento | Aggiornamento non necessario. Stai già usando la versione più recente di "
                             "questo software."});
    } else {
        QCOMPARE(m_ui.texts(Kind::Warning).size(), 1);
        QCOMPARE(ActiveUser.LastUpdateFailed, m_clock.today());
    }

    // Later the same day nothing is asked, whether the check answered or failed; a failed one is
    // offered again the next day, an answered one after a week.
    m_clock.set(start.addSecs(4 * 3600));
    // The queued yes would start another check if a question came up, so the empty list shows that
    // none did.
    startProgram(true);
    QCOMPARE(m_ui.texts(Kind::Question), QStringList{});
    m_clock.set(start.addDays(1));
    startProgram(false);
    // On 21 May a success is one day old and far from the seven days, so nothing is asked. After a
    // failure the question returns, because only the day of the failure itself is spared.
    QCOMPARE(m_ui.texts(Kind::Question), serverUp ? QStringList{} : QStringList{UpdateQuestion});
}

// ---- users ----

void TestDesktop::userFormRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("office");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message"); // "title | text"
    // Problems with required fields and passwords are gathered into one message under this
    // introduction, while a blank in the name and a duplicate have messages of their own.
    const QString intro = QStringLiteral("(Cronarca) | Sono state rilevate le seguenti segnalazioni:\n");
    QTest::newRow("empty password") << "verdi" << "" << "" << "Sede" << int(Kind::Warning)
                                    << intro + "I campi password non corrispondono;";
    QTest::newRow("confirmation differs") << "verdi" << "Verdi-1" << "Verdi-2" << "Sede" << int(Kind::Warning)
                                          << intro + "I campi password non corrispondono;";
    // An office made of a blank counts as missing, and two empty password boxes count as not
    // matching even though they are equal, because a new user needs a password.
    QTest::newRow("everything missing")
        << "" << "" << "" << " " << int(Kind::Warning)
        << intro + "UTENTE: campo obbligatorio;\nI campi password non corrispondono;\nUfficio: campo obbligatorio;";
    QTest::newRow("blank in name") << "a b" << "Verdi-1" << "Verdi-1" << "Sede" << int(Kind::Warning)
                                   << "(Cronarca) | Utente non valido.\nEliminare eventuali spazi.";
    // The form itself finds nothing wrong with this input; the name is already taken in the
    // archive, and the refusal is an information message, not a warning.
    QTest::newRow("duplicate name") << "admin" << "Verdi-1" << "Verdi-1" << "Sede" << int(Kind::Information)
                                    << "Informazioni | Impossibile salvare le modifiche.\nCodice-Elemento già presente in archivio.";
}

void TestDesktop::userFormRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, office);
    QFETCH(int, kind);
    QFETCH(QString, message);
    const int users = userCount();
    // Declared before the form that is given its address, so it is destroyed after it.
    DbRecord row(m_dm->Transaction1(), QStringLiteral("UTENTI"));
    row.append();
    row.setValue(QStringLiteral("ABILITATO"), QStringLiteral("S"));
    TdlgUtenti form;
    form.setRecord(&row);
    form.edUtente->setText(user);
    form.edPassword->setText(password);
    form.edConferma->setText(confirm);
    form.edUfficio->setText(office);
    form.bSalvaClick();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(shown(m_ui, Kind(kind)), QStringList{message});
    // Exactly one message of any kind, which rules out a second one after the expected text.
    QCOMPARE(m_ui.log().size(), size_t(1));
    QVERIFY(row.state() != DbRecord::State::Browse); // still being edited
    QCOMPARE(userCount(), users);
}

void TestDesktop::passwordBoxesKeepOrReplaceTheStoredPassword()
{
    const QString stored = QStringLiteral("SELECT PASSWD, NOME, ABILITATO FROM UTENTI WHERE USERNAME = 'bianchi'");
    TfrmUtenti w;
    onModal<TdlgUtenti>([](TdlgUtenti *f) {
        QVERIFY(f->cbAbilitato->isChecked()); // new users start enabled
        f->edUtente->setText(QStringLiteral("bianchi"));
        f->edPassword->setText(QStringLiteral("Bianchi-1"));
        f->edConferma->setText(QStringLiteral("Bianchi-1"));
        f->edUfficio->setText(QStringLiteral("Magazzino"));
        f->bSalva->click();
    });
    // Returns once the form has closed, so the saved row can be looked up straight away.
    w.actNuovoExecute();
    m_dm->Transaction1().rollbackRetaining(); // what the form saved was committed
    QStringList row = archiveRows(stored);
    QCOMPARE(row.size(), 1);
    // The lines read PASSWD|NOME|ABILITATO, so part 0 is the stored password.
    const QString firstHash = row.first().section(u'|', 0, 0);
    QVERIFY(PasswordHash::verify(QStringLiteral("Bianchi-1"), firstHash));
    // The new user ends up selected in the grid. Both edits below rely on it, as they open the
    // form for the current row.
    QCOMPARE(w.grid->item(w.grid->currentRow(), TfrmUtenti::ColNickname)->text(), QStringLiteral("bianchi"));

    // Empty boxes keep the password.
    onModal<TdlgUtenti>([](TdlgUtenti *f) {
        QVERIFY(f->edPassword->text().isEmpty()); // the hash is never shown
        f->edNome->setText(QStringLiteral("Mario"));
        f->bSalva->click();
    });
    w.actModificaExecute();
    // Compares the hash text itself. Checking only that the password still fits would not reveal
    // that it had been hashed anew.
    QCOMPARE(archiveRows(stored), QStringList{firstHash + "|Mario|S"});

    // A typed password replaces it.
    onModal<TdlgUtenti>([](TdlgUtenti *f) {
        f->edPassword->setText(QStringLiteral("Nuova-22"));
        f->edConferma->setText(QStringLiteral("Nuova-22"));
        f->bSalva->click();
    });
    w.actModificaExecute();
    const QString secondHash = archiveRows(stored).first().section(u'|', 0, 0);
    QVERIFY(PasswordHash::verify(QStringLiteral("Nuova-22"), secondHash));
    // The new password must fit and the old one must not, so a save that left the former hash in
    // place fails here.
    QVERIFY(!PasswordHash::verify(QStringLiteral("Bianchi-1"), secondHash));
}

void TestDesktop::cancelledNewUserLeavesNoRow()
{
    const int users = userCount();
    TfrmUtenti w;
    onModal<TdlgUtenti>([](TdlgUtenti *f) {
        f->edUtente->setText(QStringLiteral("fantasma"));
        f->bAnnulla->click();
    });
    w.actNuovoExecute();
    QCOMPARE(userCount(), users);
    // The grid is checked besides the archive, since a row could remain on screen without having
    // been stored.
    QCOMPARE(w.grid->rowCount(), users);
}

void TestDesktop::adminAccountKeepsNameAndRights()
{
    TfrmUtenti w;
    selectUser(w, QStringLiteral("admin"));
    // The checks inside the lambda count only if the form opened; without this flag a form that
    // never appeared would pass unnoticed.
    bool checked = false;
    onModal<TdlgUtenti>([&checked](TdlgUtenti *f) {
        // Name and rights of this account are locked, while personal data and password remain
        // editable.
        for (QWidget *locked : std::initializer_list<QWidget *>{f->edUtente, f->cbAbilitato, f->cbAmministratore,
                                                                 f->cbPubblicazione})
            QVERIFY(!locked->isEnabled());
        QVERIFY(f->edNome->isEnabled() && f->edPassword->isEnabled() && f->edUfficio->isEnabled());
        checked = true;
        f->bAnnulla->click();
    });
    w.actModificaExecute();
    QVERIFY(checked);
    // Another account's form is fully editable.
    selectUser(w, QStringLiteral("spento"));
    onModal<TdlgUtenti>([](TdlgUtenti *f) {
        QVERIFY(f->edUtente->isEnabled() && f->cbAmministratore->isEnabled());
        f->bAnnulla->click();
    });
    w.actModificaExecute();
}

void TestDesktop::deletingAsksFirstAndNeverRemovesAdmin()
{
    // Begins with the protected name in capitals, to show at the end that only the whole name is
    // protected and not every name starting with it.
    addUser(QStringLiteral("ADMIN2"), PasswordHash::hash(QStringLiteral("x")), true);
    addUser(QStringLiteral("rossi"), PasswordHash::hash(QStringLiteral("x")), true);
    TfrmUtenti w;
    const int users = userCount();
    const QString ask = QStringLiteral("Si vuole eliminare l'utente selezionato ?");

    selectUser(w, QStringLiteral("admin"));
    // The refusal comes after the question, so a yes is needed to reach it.
    m_ui.queueAnswer(true);
    w.actEliminaExecute();
    QCOMPARE(m_ui.texts(Kind::Question), QStringList{ask});
    QCOMPARE(m_ui.texts(Kind::Warning), QStringList{"L'utente 'admin' non può essere eliminato"});
    QCOMPARE(userCount(), users);

    m_ui.clear();
    selectUser(w, QStringLiteral("rossi"));
    m_ui.queueAnswer(false);
    w.actEliminaExecute();
    QCOMPARE(userCount(), users);
    m_ui.queueAnswer(true);
    w.actEliminaExecute();
    // One question for the no and one for the yes; only the second removed a row.
    QCOMPARE(m_ui.texts(Kind::Question), QStringList(2, ask));
    QCOMPARE(userCount(), users - 1);
    QCOMPARE(archiveRows(QStringLiteral("SELECT COUNT(*) FROM UTENTI WHERE USERNAME = 'rossi'")), QStringList{"0"});
    QCOMPARE(w.grid->rowCount(), users - 1);
    // Only the name "admin" itself is protected, in any letter case.
    selectUser(w, QStringLiteral("ADMIN2"));
    m_ui.queueAnswer(true);
    w.actEliminaExecute();
    // Two fewer than at the start: the ordinary user and this one.
    QCOMPARE(userCount(), users - 2);
}

void TestDesktop::userManagementIsForAdministratorsOnly()
{
    TfrmMain w;
    // The action stays enabled for everyone and its handler checks the right, so the refusal has
    // to be tested by calling the handler.
    QVERIFY(w.actGestioneUtenti->isEnabled());
    ActiveUser.isadmin = false;
    w.actGestioneUtentiExecute();
    QCOMPARE(m_ui.texts(Kind::Information), QStringList{"Operazione abilitata solo per utenti amministratori"});
    ActiveUser.isadmin = true;
    QString title;
    QStringList headers;
    // Capturing by reference works because the handler below runs the window to its end before
    // returning, while title and headers still exist.
    onModal<TfrmUtenti>([&](TfrmUtenti *u) {
        title = u->windowTitle();
        for (int c = 0; c < u->grid->columnCount(); ++c)
            headers << u->grid->horizontalHeaderItem(c)->text();
        u->close();
    });
    w.actGestioneUtentiExecute();
    QCOMPARE(title, QStringLiteral("Gestione Utenti"));
    QCOMPARE(headers, (QStringList{"Abilitato", "Nickname", "Cognome", "Nome", "Ufficio"}));
}

void TestDesktop::userRowHeldElsewhereIsNeitherEditedNorDeleted()
{
    addUser(QStringLiteral("conteso"), PasswordHash::hash(QStringLiteral("x")), true);
    Database other; // another seat editing the same user
    other.open(m_dm->Database1().name());
    Statement hold(other.transaction(), QStringLiteral("UPDATE UTENTI SET NOME = 'Altro' WHERE USERNAME = 'conteso'"));
    // Executed but not committed, so Firebird keeps the row locked for the other connection until
    // the rollback below.
    hold.execute();
    TfrmUtenti w;
    const int users = userCount();
    selectUser(w, QStringLiteral("conteso"));
    bool opened = false;
    // The form is not expected to open. Should it do so, this handler closes it, and the test
    // fails on the flag instead of hanging in exec().
    QPointer<QTimer> guard = onModal<TdlgUtenti>([&opened](TdlgUtenti *f) {
        opened = true;
        f->bAnnulla->click();
    });
    w.actModificaExecute();
    m_ui.queueAnswer(true);
    w.actEliminaExecute();
    // The watcher found no form and is still waiting; left alone it could cancel a user form
    // opened by a later test within its 15 seconds.
    delete guard.data();
    QVERIFY(!opened);
    // One warning for the refused edit and one for the refused deletion.
    QCOMPARE(m_ui.texts(Kind::Warning), QStringList(2, QStringLiteral("Il record selezionato è utilizzato da un altro utente!")));
    other.transaction().rollback();
    QCOMPARE(userCount(), users);
}

// ---- settings ----

void TestDesktop::settingsShowActiveUserAndItaliaPreset()
{
    // Set before the dialog is created, because its constructor fills the boxes from ActiveUser.
    ActiveUser.RagSoc = QStringLiteral("Trasporti Prova");
    ActiveUser.Notturno_Iniz = 21;
    ActiveUser.FusoOrario = 0;
    ActiveUser.oraLegaleAbilitata = false;
    ActiveUser.FFileScheda = QString();
    TdlgImpostazioni d;
    QCOMPARE(d.pages->currentIndex(), 0);
    QCOMPARE(d.pages->count(), 3);
    QCOMPARE(d.eRagSoc->text(), QStringLiteral("Trasporti Prova"));
    QCOMPARE(d.seNotturnoIniz->value(), 21);
    QCOMPARE(d.cbPaese1->currentIndex(), -1); // never chosen
    QCOMPARE(d.lbFusoOrario->text(), QStringLiteral("Fuso Orario (UTC)"));

    d.cbPaese1->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // signal is sent by hand to apply the preset.
    emit d.cbPaese1->activated(1);
    QCOMPARE(d.eFFileScheda->text(), QStringLiteral("C_d_t_f1_s_n.DDD"));
    QCOMPARE(d.eFFileVeicolo->text(), QStringLiteral("M_d_t_r_v.DDD"));
    QCOMPARE(d.seFusoOrario->value(), 1);
    QVERIFY(d.cbOraLegale->isChecked());
    // The label loses its "(UTC)" once the zone is no longer 0.
    QCOMPARE(d.lbFusoOrario->text(), QStringLiteral("Fuso Orario"));
    // The preset covers file names, time zone and summer time; company name and night hours keep
    // what was there.
    QCOMPARE(d.eRagSoc->text(), QStringLiteral("Trasporti Prova"));
    QCOMPARE(d.seNotturnoIniz->value(), 21);

    d.eFFileScheda->setText(QStringLiteral("mio_d.DDD"));
    d.cbPaese1->setCurrentIndex(0);
    emit d.cbPaese1->activated(0); // "Personalizzato" changes nothing
    QCOMPARE(d.eFFileScheda->text(), QStringLiteral("mio_d.DDD"));
    // the boxes refuse hours and zones out of range
    d.seNotturnoFine->setValue(30);
    d.seFusoOrario->setValue(-20);
    // The spin boxes clamp to their limits instead of rejecting: 30 becomes 24 and -20 becomes
    // -12.
    QCOMPARE(d.seNotturnoFine->value(), 24);
    QCOMPARE(d.seFusoOrario->value(), -12);
}

void TestDesktop::settingsAnnullaChangesNothing()
{
    const QString query = QStringLiteral("SELECT SIGLA, VAL_S, VAL_I, VAL_F FROM IMPOSTAZIONI ORDER BY SIGLA");
    // Writes all settings first, so the comparison at the end covers a row for each of them and
    // not an almost empty table.
    QVERIFY(m_dm->SaveSettings(Tdm::settingKeys()));
    const QStringList stored = archiveRows(query);
    const TUser before = ActiveUser;
    TfrmMain w;
    onModal<TdlgImpostazioni>([](TdlgImpostazioni *d) {
        // The changes cover a text, a check box and a preset, so that a value taken over too
        // early, for instance as soon as the preset is chosen, would show.
        d->eRagSoc->setText(QStringLiteral("Cambiata"));
        d->cbNoFirma->setChecked(true);
        d->cbPaese1->setCurrentIndex(1);
        emit d->cbPaese1->activated(1);
        d->bAnnulla->click();
    });
    w.actImpostazioniExecute();
    QCOMPARE(ActiveUser.RagSoc, before.RagSoc);
    QCOMPARE(ActiveUser.VU_NoFirma, before.VU_NoFirma);
    QCOMPARE(ActiveUser.FusoOrario, before.FusoOrario);
    QCOMPARE(ActiveUser.Paese1, before.Paese1);
    QCOMPARE(archiveRows(query), stored);
}

void TestDesktop::settingsOkIsSavedInTheArchive()
{
    TfrmMain w;
    onModal<TdlgImpostazioni>([this](TdlgImpostazioni *d) {
        d->pages->setCurrentIndex(2);
        d->eRagSoc->setText(QStringLiteral("Nuova Ditta"));
        d->cbSpeed->setChecked(true);
        d->cbPaese1->setCurrentIndex(1);
        emit d->cbPaese1->activated(1);
        d->seNotturnoIniz->setValue(23);
        d->eBackupDir->setText(m_dir.path() + QStringLiteral("/copie"));
        // The values are taken over only by this click; the checks after the handler read
        // ActiveUser and then the archive.
        d->bOK->click();
    });
    w.actImpostazioniExecute();
    QCOMPARE(ActiveUser.RagSoc, QStringLiteral("Nuova Ditta"));
    QVERIFY(ActiveUser.VU_Speed);
    QCOMPARE(ActiveUser.Paese1, 1);
    QCOMPARE(ActiveUser.FusoOrario, 1);
    QVERIFY(ActiveUser.oraLegaleAbilitata);
    QCOMPARE(ActiveUser.Notturno_Iniz, 23);
    m_dm->Transaction1().rollbackRetaining(); // saved means committed
    // Each line is key, text and number, with nulls replaced by empty text or 0. "FUSOORARIO||1"
    // is a number setting without text. NF_SCHEDA was never typed in: its file name comes from the
    // preset, which shows that preset values are stored like the others.
    QCOMPARE(archiveRows(QStringLiteral(
                 "SELECT SIGLA, COALESCE(VAL_S, ''), COALESCE(VAL_I, 0) FROM IMPOSTAZIONI WHERE SIGLA IN "
                 "('RAGSOC', 'VU_SPEED', 'PAESE1', 'FUSOORARIO', 'NOTTE_INIZ', 'NF_SCHEDA', 'BACKUPDIR') ORDER BY SIGLA")),
             (QStringList{"BACKUPDIR|" + m_dir.path() + "/copie|0", "FUSOORARIO||1", "NF_SCHEDA|C_d_t_f1_s_n.DDD|0", "NOTTE_INIZ||23",
                          "PAESE1||1", "RAGSOC|Nuova Ditta|0", "VU_SPEED|S|0"}));
}

void TestDesktop::settingsOkKeepsWhatAnotherSeatChanged()
{
    QVERIFY(m_dm->SaveSettings(Tdm::settingKeys()));
    const TUser mine = ActiveUser; // this seat's copy, loaded before the other seat's change
    {
        // Another seat on the same archive changes the time zone and the footer.
        Tdm other;
        // ActiveUser is one global for both data modules, so the second seat is played by loading
        // into it, changing it and saving. This seat's own copy is put back afterwards.
        other.openArchive(m_dm->Database1().name());
        QVERIFY(other.LoadSettings());
        ActiveUser.FusoOrario = 4;
        ActiveUser.ReportFooter = QStringLiteral("Piè dell'altra postazione");
        // Only the named keys are written, so the other settings of the archive stay as they were.
        QVERIFY(other.SaveSettings({QStringLiteral("FUSOORARIO"), QStringLiteral("REPORTFOOTER")}));
    }
    // Makes the global data module this seat's again after the second one has come and gone,
    // before the main window uses it.
    dm = m_dm.get();
    ActiveUser = mine;
    int shownZone = -1;
    TfrmMain w;
    onModal<TdlgImpostazioni>([&shownZone](TdlgImpostazioni *d) {
        shownZone = d->seFusoOrario->value();
        d->eRagSoc->setText(QStringLiteral("Ditta di questa postazione"));
        d->bOK->click();
    });
    // ActiveUser still holds the old zone at this moment, so the 4 seen by the dialog can only
    // have been read from the archive on opening.
    w.actImpostazioniExecute();
    QCOMPARE(shownZone, 4); // the dialog shows what the archive holds now
    m_dm->Transaction1().rollbackRetaining(); // saved means committed
    QCOMPARE(archiveRows(QStringLiteral("SELECT SIGLA, COALESCE(VAL_S, ''), COALESCE(VAL_I, 0) FROM IMPOSTAZIONI "
                                        "WHERE SIGLA IN ('FUSOORARIO', 'RAGSOC', 'REPORTFOOTER') ORDER BY SIGLA")),
             (QStringList{"FUSOORARIO||4", "RAGSOC|Ditta di questa postazione|0",
                          "REPORTFOOTER|Piè dell'altra postazione|0"}));
}

void TestDesktop::settingsRefusedTextKeepsTheDialogOpen_data()
{
    // Object name of the line edit, by which the test finds it; page is the index of the tab that
    // should be in front after the refusal.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    QTest::newRow("company name with a tab") << "eRagSoc" << "Rossi\tS.p.A." << 0
                                             << "Ragione sociale: caratteri di controllo (a capo, tabulazione) non ammessi";
    QTest::newRow("relative backup folder") << "eBackupDir" << "copie" << 2
                                            << "Cartella di backup: serve un percorso assoluto, che inizi con /";
    QTest::newRow("backup folder in /proc") << "eBackupDir" << "/proc/copie" << 2
                                            << "Cartella di backup: cartella di sistema o di dispositivi non ammessa";
    // One character above the limit of 1024.
    QTest::newRow("footer too long") << "eReportFooter" << QString(1025, u'x') << 2
                                     << "Descrizione ai piedi dei report: al massimo 1024 caratteri";
}

void TestDesktop::settingsRefusedTextKeepsTheDialogOpen()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, page);
    QFETCH(QString, message);
    const TUser before = ActiveUser;
    TdlgImpostazioni d;
    auto *edit = d.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setText(text);
    // A valid change in another box, always different from the present value: 5, or 6 if it is 5
    // already. It must not be taken over either, since one refused text holds back all the others.
    d.seFusoOrario->setValue(before.FusoOrario == 5 ? 6 : 5);
    d.bOK->click();
    QCOMPARE(m_ui.texts(Kind::Warning), QStringList{message});
    QCOMPARE(d.result(), int(QDialog::Rejected)); // still open
    // The dialog was opened on its first page, so for a field on page 2 it has to switch there by
    // itself to show what was refused.
    QCOMPARE(d.pages->currentIndex(), page);
    QCOMPARE(ActiveUser.FusoOrario, before.FusoOrario); // nothing taken over
    QCOMPARE(ActiveUser.RagSoc, before.RagSoc);
    QCOMPARE(ActiveUser.BackupDir, before.BackupDir);
    // An unchanged value is not checked again: an older stored one does not block the rest.
    ActiveUser.BackupDir = QStringLiteral("copie-di-una-volta");
    TdlgImpostazioni again;
    again.seFusoOrario->setValue(7);
    again.bOK->click();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(ActiveUser.FusoOrario, 7);
}

// ---- update check ----

void TestDesktop::updateDialogTellsTheOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message"); // "title | text"
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("opened");
    const QString offer = QStringLiteral("È disponibile la versione %1 del programma (versione in uso: 1.67).");
    // Uses CRLF line ends, where the next row has plain LF; both have to be understood. The
    // recorded call is the word "url" followed by the address.
    QTest::newRow("newer, page opened") << 200 << QByteArray("VERSION=1.70\r\nURL=https://example.org/cronarca\r\n")
                                        << int(Kind::Question)
                                        << "(Cronarca) | " + offer.arg("1.70") + "\nSi vuole aprire la pagina da cui scaricarla ? [Sì]" << true
                                        << QStringList{"url https://example.org/cronarca"};
    // Only web pages are offered for opening. With a file: address the new version is still
    // announced, but without a question and without any call to the desktop.
    QTest::newRow("newer, no usable page") << 200 << QByteArray("VERSION=2.0\nURL=file:///etc/passwd\n")
                                           << int(Kind::Information)
                                           << "(Cronarca) | " + offer.arg("2.0") + "\nRivolgersi al fornitore per ottenerla." << true
                                           << QStringList{};
    const QString current =
        QStringLiteral("Aggiornamento | Aggiornamento non necessario. Stai già usando la versione più recente di questo software.");
    QTest::newRow("same version") << 200 << QByteArray("VERSION=1.67\n") << int(Kind::Information) << current << true
                                  << QStringList{};
    // The part after the point is compared as a whole number: 7 is less than 67, so 1.7 is older,
    // while 1.70 above is newer because 70 exceeds 67.
    QTest::newRow("1.7 is below 1.67") << 200 << QByteArray("VERSION=1.7\nURL=https://example.org/\n")
                                       << int(Kind::Information) << current << true << QStringList{};
    // An unreadable version still counts as an answer from the server, whereas the missing
    // descriptor below does not.
    QTest::newRow("malformed version") << 200 << QByteArray("VERSION=1.70beta\n") << int(Kind::Information)
                                       << "(Cronarca) | Nessuna nuova versione è al momento disponibile" << true << QStringList{};
    QTest::newRow("descriptor missing") << 404 << QByteArray("not here") << int(Kind::Information)
                                        << "(Cronarca) | Uno o più file non sono stati trovati sul server." << false << QStringList{};
}

void TestDesktop::updateDialogTellsTheOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, descriptor);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(bool, answered);
    QFETCH(QStringList, opened);
    TinyHttpServer server;
    server.status = status;
    server.body = descriptor;
    // The closing slash checks that an address written this way works as well as one without it.
    setUpdateAddress(server.base() + QStringLiteral("/"));
    // Queued for every row, though only the first asks; init() discards an answer that was not
    // used.
    m_ui.queueAnswer(true);
    TdlgUpdate d;
    d.setAuto(true);
    // Created before the dialog is shown, because the check starts by itself from then on and its
    // end must not be missed.
    QSignalSpy done(&d, &TdlgUpdate::checkFinished);
    d.show();
    // Waiting runs the event loop, which the server needs too, as it lives in the same thread as
    // the dialog.
    QVERIFY(done.wait(15000));
    QCOMPARE(shown(m_ui, Kind(kind)), QStringList{message});
    QCOMPARE(m_ui.log().size(), size_t(1));
    QCOMPARE(d.serverAnswered(), answered);
    // Lists each call to the desktop, so the empty rows also prove that no page was opened
    // unasked.
    QCOMPARE(m_desktop.calls, opened);
    QVERIFY(!d.isVisible()); // the dialog closes after telling
}

void TestDesktop::silentServerIsAClearMessage()
{
    TinyHttpServer server;
    server.silent = true;
    TdlgUpdate d;
    d.setDescriptorUrl(QUrl(server.base() + QStringLiteral("/download/update.inf")));
    // 300 ms keeps the test short; the 15 seconds further down are only the upper limit for a
    // check that never ends.
    d.setTimeout(300);
    QSignalSpy done(&d, &TdlgUpdate::checkFinished);
    d.show();
    d.bCercaClick(); // not started by itself without the automatic start
    QVERIFY(d.isChecking());
    QVERIFY(done.wait(15000));
    QCOMPARE(m_ui.texts(Kind::Warning), QStringList{"Il server degli aggiornamenti non ha risposto in tempo. Riprovare più tardi."});
    QVERIFY(!d.serverAnswered());
    // The request did reach the server, so the message stems from the missing answer and not from
    // a failed connection, and the program did not try again by itself.
    QCOMPARE(server.requests.size(), 1);
}

// Supplies a main function with a QApplication, which the widgets need. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
