/*
 * Turns the engine's timeline for one driver into a table of day charts and prepares a report from
 * it. graficoAttivita() runs the analysis, lists the periods inside the limits, then loops over
 * the days: creaGrafico() consumes one day's periods from a shared position and draws them, and
 * aggiungiGiorno() stores the result in the table. Between days, deltaTime and actpre carry the
 * part of a bar that passes midnight, so days must be handled in date order. The grid is kept
 * apart from the bars, so one picture of it serves all the drawn rows under their vector marks.
 */
#include "reports/GraficoAttivita.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "reports/PagePainter.h"
#include "reports/ReportDatasets.h"
#include "reports/WaitCursor.h"

#include <QBuffer>
#include <QPainter>

namespace {
using T = MemTable::Type;

const QColor grigio(231, 231, 231), magenta(255, 0, 255), verde(0, 255, 0), argento(192, 192, 192);

QString periodo(TDateTime t) { return t.seconds() <= 0 ? QStringLiteral("...............") : t.toItalianDate(); }

int minutiDelGiorno(TDateTime t) { return t.secondOfDay() / 60; }

void testo(QPainter &p, int x, int y, const QString &s)
{
    p.drawText(QRect(x, y, 200, 16), Qt::AlignLeft | Qt::AlignTop, s);
}

// Codes outside 0 to 3 and widths cut to nothing draw no bar. At x 665 a width of 50 becomes 690 -
// 665 = 25, ending on the picture's edge.
void barra(QPainter &p, int attivita, int x, int larghezza)
{
    // Cut at the right edge: a drawing, unlike an image, would show what lies past it.
    larghezza = std::min(larghezza, GraficoGiorno::Larghezza - x);
    if (attivita < 0 || attivita > 3 || larghezza <= 0)
        return;
    p.fillRect(QRect(x, GraficoGiorno::barraTop(attivita), larghezza, GraficoGiorno::AltezzaBarra),
               GraficoGiorno::colore(attivita));
}

// Relies on conditions in time order. An out-of-scope line needs both its begin and its end in the
// list: 08:00 and 10:00 are minutes 480 and 600, so x runs from 89 + 200 = 289 to 89 + 250 = 339.
// An end clears inizio, so one without an open begin draws nothing.
void segniCondizioni(QPainter &p, const std::vector<CondizioneGrafico> &condizioni)
{
    const auto linea = [&](const QColor &c, int y, int da, int a) {
        const int x1 = GraficoGiorno::Origine - 1 + GraficoGiorno::posizione(da);
        const int x2 = std::min(GraficoGiorno::Origine - 1 + GraficoGiorno::posizione(a), GraficoGiorno::Larghezza);
        if (x1 >= x2)
            return;
        p.setPen(QPen(c, 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x1, y, x2, y);
    };
    int inizio = -1; // the out-of-scope begin still open, in minutes of the day
    for (const CondizioneGrafico &c : condizioni) {
        const int m = minutiDelGiorno(c.ora);
        switch (c.tipo) {
        case 1: inizio = m; break;
        case 2:
            if (inizio >= 0)
                linea(magenta, 108, inizio, m);
            inizio = -1;
            break;
        // A crossing has no length here, so a fixed mark stands for it: at 10:00 it covers minutes
        // 605 to 610, pixels 341 to 343.
        case 3: linea(verde, 121, m + 5, m + 10); break;
        default: break;
        }
    }
}

// The day's own part of the picture: the bar carried over, the periods and the conditions.
void segniGiornata(QPainter &p, const std::vector<PeriodoGrafico> &periodi, const std::vector<CondizioneGrafico> &condizioni,
                   RiportoGrafico *riporto, TotaliGrafico *totali)
{
    // Collected in locals and handed over at the end, because riporto still holds the previous
    // day's bar while this day is drawn. With no drawable period it goes back as 0 and -1, nothing
    // to carry.
    TotaliGrafico tot;
    RiportoGrafico nuovo;
    if (riporto && riporto->deltaTime > 0)
        barra(p, riporto->actpre, GraficoGiorno::Origine, riporto->deltaTime);
    for (const PeriodoGrafico &r : periodi) {
        if (r.attivita < 0)
            continue;
        const int x = GraficoGiorno::Origine + GraficoGiorno::posizione(minutiDelGiorno(r.inizio));
        const int larghezza = GraficoGiorno::posizione(r.minuti);
        // Pixels past the right edge, overwritten by each later period so that the last one
        // counts. A period from 23:00 lasting 120 minutes starts at 90 + 575 = 665 and is 50 wide,
        // so 25 pixels, one hour, go to the next day. A bar ending before midnight gives a
        // negative number, which draws nothing.
        nuovo.deltaTime = x + larghezza - GraficoGiorno::Larghezza;
        nuovo.actpre = r.attivita;
        barra(p, r.attivita, x, larghezza);
        // The whole length counts on the day the period starts, including the minutes drawn on the
        // next day's picture.
        switch (r.attivita) {
        case 3: tot.guida += r.minuti; break;
        case 2: tot.lavoro += r.minuti; break;
        case 1: tot.disp += r.minuti; break;
        case 0: tot.riposo += r.minuti; break;
        default: break;
        }
    }
    if (riporto)
        *riporto = nuovo;
    if (totali)
        *totali = tot;
    segniCondizioni(p, condizioni);
}

QImage tela()
{
    QImage img(GraficoGiorno::Larghezza, GraficoGiorno::Altezza, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}
} // namespace

namespace GraficoGiorno {
// Any code other than 1, 2 and 3 gets the rest row, so barra() rejects invalid codes before
// asking.
int barraTop(int attivita) { return attivita == 3 ? 20 : attivita == 2 ? 40 : attivita == 1 ? 60 : 80; }

QColor colore(int attivita)
{
    switch (attivita) {
    case 3: return QColor(255, 0, 0);
    case 2: return QColor(255, 255, 0);
    case 1: return QColor(0, 255, 0);
    case 0: return QColor(0, 0, 255);
    default: return Qt::white;
    }
}

// Whole-number arithmetic: the exact truncation of minutes / 60 * 25, which floating point
// misses for some lengths (276 minutes are 115 pixels, not 114).
int posizione(int minuti) { return int(int64_t(minuti) * PixelOra / 60); }

void disegnaGriglia(QPainter &p)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12); // 9 points on a 96 dpi canvas
    p.setFont(f);
    p.fillRect(QRect(0, 0, Larghezza, 100), grigio);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    for (int h = 0; h < 24; ++h) {
        const int x = Origine - 1 + PixelOra * h;
        p.drawLine(x, 0, x, 99);
    }
    for (int y : {19, 39, 59, 79, 99})
        p.drawLine(0, y, Larghezza - 1, y);
    p.setPen(Qt::black);
    for (int h = 0; h < 24; ++h)
        testo(p, Origine + 2 + PixelOra * h, 2, QStringLiteral("%1").arg(h, 2, 10, QChar(u'0')));
    testo(p, 2, 22, QStringLiteral("GUIDA"));
    testo(p, 2, 42, QStringLiteral("LAVORO"));
    testo(p, 2, 62, QStringLiteral("DISPON"));
    testo(p, 2, 82, QStringLiteral("RIPOSO"));
    // The band of specific conditions below.
    p.setPen(magenta);
    testo(p, 2, 102, QStringLiteral("OUT"));
    p.setPen(verde);
    testo(p, 2, 115, QStringLiteral("TRENO"));
    p.setPen(QPen(argento, 1));
    p.drawLine(Origine - 1, 110, Larghezza - 1, 110);
    p.drawLine(Origine - 1, 123, Larghezza - 1, 123);
}

const QByteArray &grigliaPng()
{
    static const QByteArray png = [] {
        QImage img = tela();
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is saved.
            QPainter p(&img);
            disegnaGriglia(p);
        }
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return bytes;
    }();
    return png;
}
} // namespace GraficoGiorno

QImage disegnaGiornata(const std::vector<PeriodoGrafico> &periodi, const std::vector<CondizioneGrafico> &condizioni,
                       RiportoGrafico *riporto, TotaliGrafico *totali)
{
    QImage img = tela();
    QPainter p(&img);
    GraficoGiorno::disegnaGriglia(p);
    segniGiornata(p, periodi, condizioni, riporto, totali);
    return img;
}

QByteArray disegnoGiornata(const std::vector<PeriodoGrafico> &periodi, const std::vector<CondizioneGrafico> &condizioni,
                           RiportoGrafico *riporto, TotaliGrafico *totali)
{
    QPicture disegno;
    {
        // The recording is complete only once the painter ends, so it must be destroyed before the
        // bytes are read below.
        QPainter p(&disegno);
        // The drawing's frame is the whole picture, whatever its marks cover: an invisible
        // rectangle gives the bounds it keeps when stored.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, GraficoGiorno::Larghezza, GraficoGiorno::Altezza));
        segniGiornata(p, periodi, condizioni, riporto, totali);
    }
    return QByteArray(disegno.data(), disegno.size());
}

QImage immagineGiornata(const QByteArray &disegno)
{
    QImage img = tela();
    QPainter p(&img);
    GraficoGiorno::disegnaGriglia(p);
    if (isDrawing(disegno)) {
        QPicture pic;
        pic.setData(disegno.constData(), uint(disegno.size()));
        paintDrawing(p, pic);
    }
    return img;
}

// aggiungiGiorno() appends its values by position, so a column added or moved here must be changed
// there too.
GraficoAttivita::GraficoAttivita()
    : mtAttivitaD(ReportDatasets::GraficoAttivita, {{QStringLiteral("Data"), T::DateTime},
                                                    {QStringLiteral("Grafico"), T::Image},
                                                    {QStringLiteral("Riposo"), T::Int},
                                                    {QStringLiteral("Disp"), T::Int},
                                                    {QStringLiteral("Lavoro"), T::Int},
                                                    {QStringLiteral("Guida"), T::Int},
                                                    {QStringLiteral("Al"), T::DateTime},
                                                    {QStringLiteral("Giorni"), T::Int},
                                                    {QStringLiteral("Griglia"), T::Image}})
{
}

// For 10 March the query covers 9 March 00:00 up to, but not including, 12 March 00:00. The order
// by time matters because segniCondizioni() pairs an end with the begin before it.
std::vector<CondizioneGrafico> GraficoAttivita::condizioniGiorno(int driver_id, TDateTime data)
{
    // Stored in UTC: a window a day wider on each side holds every condition whose local time
    // falls on the day; the local day then decides.
    auto q = dm->creaQuery(QStringLiteral("SELECT ENTRY_TIME, SPECIFIC_CONDITION_TYPE FROM DRIVER_SPCOND "
                                          "WHERE DRIVERS_ID = :DRV AND ENTRY_TIME >= :DAL AND ENTRY_TIME < :AL "
                                          "ORDER BY ENTRY_TIME, SPECIFIC_CONDITION_TYPE"));
    q->setInt(QStringLiteral("DRV"), driver_id);
    q->setTimestamp(QStringLiteral("DAL"), data.date().addDays(-1));
    q->setTimestamp(QStringLiteral("AL"), data.date().addDays(2));
    q->execute();
    std::vector<CondizioneGrafico> out;
    while (q->next()) {
        const TDateTime locale = dm->LocalDateTimeFromUTCDateTime(q->asDateTime(0));
        if (locale.date() == data.date())
            out.push_back({locale, q->asInt(1)});
    }
    return out;
}

// Selection looks at the start alone: a period that starts inside the bounds is returned at full
// length even if it ends after eTime. creaGrafico() needs the sorted result, as it takes one day's
// periods as an unbroken run.
std::vector<PeriodoGrafico> GraficoAttivita::periodiTestAct(const AnalysisEngine &engine, TDateTime sTime, TDateTime eTime)
{
    std::vector<PeriodoGrafico> out;
    for (const TestActRow &r : engine.timeline())
        if ((sTime.isZero() || r.ENTRY_TIME >= sTime) && (eTime.isZero() || r.ENTRY_TIME < eTime))
            out.push_back({r.ENTRY_TIME, r.ELAPSED_TIME, r.ACT_TYPE_CALC});
    // Local starts go back an hour on the night the clock goes back.
    std::stable_sort(out.begin(), out.end(), [](const PeriodoGrafico &x, const PeriodoGrafico &y) { return x.inizio < y.inizio; });
    return out;
}

// With al on 10 March at 00:00, a download on 8 March at 15:00 ends the chart at that moment,
// while a download on 10 March at 15:00 leaves the end at 11 March 00:00.
TDateTime GraficoAttivita::limiteFine(TDateTime al, TDateTime lastDownLocal)
{
    const bool conAl = al.seconds() > 0, conDown = lastDownLocal.seconds() > 0;
    if (conAl && conDown)
        return al > lastDownLocal ? lastDownLocal : al.date().addDays(1);
    if (conAl)
        return al.date().addDays(1);
    return conDown ? lastDownLocal : TDateTime();
}

// pos must stand on a period of day data: otherwise nothing is taken and the caller's loop, which
// moves only through pos, would not advance. A bar carried in is enough to make a day worth
// drawing, even when its own periods all have negative codes.
bool GraficoAttivita::creaGrafico(const std::vector<PeriodoGrafico> &ds, size_t &pos, int driver_id, TDateTime data)
{
    const TDateTime giorno = data.date();
    std::vector<PeriodoGrafico> periodi;
    bool barre = deltaTime > 0 && actpre >= 0;
    for (; pos < ds.size() && ds[pos].inizio.date() == giorno; ++pos) {
        periodi.push_back(ds[pos]);
        barre = barre || ds[pos].attivita >= 0;
    }
    const std::vector<CondizioneGrafico> condizioni = condizioniGiorno(driver_id, giorno);
    conDati = barre || !condizioni.empty();
    RiportoGrafico riporto{deltaTime, actpre};
    TotaliGrafico tot;
    // A day with nothing to show gets no drawing: it only joins a run of such days.
    jpegStream = conDati ? disegnoGiornata(periodi, condizioni, &riporto, &tot) : QByteArray();
    // Read only after the drawing call, which replaces riporto and fills tot. A day without data
    // drops the carry and leaves the totals at 0.
    deltaTime = conDati ? riporto.deltaTime : 0;
    actpre = conDati ? riporto.actpre : -1;
    tot_rip = tot.riposo;
    tot_disp = tot.disp;
    tot_lav = tot.lavoro;
    tot_gui = tot.guida;
    return true;
}

void GraficoAttivita::aggiungiGiorno(TDateTime giorno)
{
    ++m_giorni;
    const QString al = QStringLiteral("Al"), giorni = QStringLiteral("Giorni");
    const int last = mtAttivitaD.rowCount() - 1;
    // Only rows of empty days have Al filled, so a value there means the last row is a run that
    // can grow. Empty days 5, 6 and 7 March end as one row with Data 5, Al 7 and Giorni 3.
    if (!conDati && last >= 0 && mtAttivitaD.value(last, al).index() != 0) {
        mtAttivitaD.setValue(last, al, giorno);
        mtAttivitaD.setValue(last, giorni, mtAttivitaD.asInt(last, giorni) + 1);
        return;
    }
    if (!conDati)
        mtAttivitaD.append({giorno, FieldValue(), 0, 0, 0, 0, giorno, 1, FieldValue()});
    else
        mtAttivitaD.append({giorno, jpegStream, tot_rip, tot_disp, tot_lav, tot_gui, FieldValue(), 1, GraficoGiorno::grigliaPng()});
}

bool GraficoAttivita::graficoAttivita(AnalysisEngine &engine, const GraficoAttivitaInput &in, bool &evtTermina,
                                      ReportEngine &rep, QString *failure)
{
    // Failures of the analysis and the database leave through here with evtTermina set; a template
    // that fails to load returns false with evtTermina still false.
    const auto fail = [&](const QString &why) {
        if (failure)
            *failure = why;
        evtTermina = true;
        return false;
    };
    WaitCursor wait;
    engine.ResetRapportoLavoro();
    evtTermina = !engine.ElaboraViolazioniDriver(in.drvId, in.dal, in.al, in.lastDown, false, false);
    if (evtTermina)
        return fail(engine.failure());

    const TDateTime downLocal = in.lastDown.seconds() > 0 ? dm->LocalDateTimeFromUTCDateTime(in.lastDown) : TDateTime();
    const TDateTime fine = limiteFine(in.al, downLocal);
    const TDateTime inizio = in.dal.seconds() > 0 ? in.dal.date() : TDateTime();
    QString driver;
    try {
        const std::vector<PeriodoGrafico> ds = periodiTestAct(engine, inizio, fine);
        // The object may serve several drivers in turn, so rows, day count and carried bar are
        // cleared before the first day.
        mtAttivitaD.clear();
        m_giorni = 0;
        deltaTime = 0;
        actpre = -1;
        // Days come from the periods themselves, so a date on which no period starts gets no row.
        for (size_t pos = 0; pos < ds.size();) {
            const TDateTime giorno = ds[pos].inizio.date();
            creaGrafico(ds, pos, in.drvId, giorno);
            aggiungiGiorno(giorno);
        }
        jpegStream.clear();
        driver = dm->getDriverName(in.drvId);
    } catch (const DbError &e) {
        return fail(e.message());
    }

    rep.clearVariables();
    rep.setVariable(QStringLiteral("CARDID"), in.cardId);
    rep.setVariable(QStringLiteral("DRIVER"), driver);
    rep.setVariable(QStringLiteral("SCCARD"), in.cardExpire.seconds() > 0 ? FieldValue(in.cardExpire.date()) : FieldValue());
    rep.setVariable(QStringLiteral("DAL"), periodo(in.dal));
    rep.setVariable(QStringLiteral("AL"), periodo(in.al));
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::GraficoAttivita, mtAttivitaD);
    if (!rep.loadTemplate(QStringLiteral("GraficoAttivita"))) // the engine has named the file
        return false;
    return rep.prepareReport(in.reset);
}
