#include "reports/ReportBatch.h"

#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/FileAccess.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "reports/PagePainter.h"
#include "reports/ReportOutputs.h"
#include "reports/XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString PdfError = QStringLiteral("Si è verificato un errore nella creazione del file PDF.");
const QString ExcelError = QStringLiteral("Si è verificato un errore nella creazione del file Excel.");

// Room left for "_NN" and the extension under the 255 bytes most file systems allow a name.
constexpr int MaxStemBytes = 200;
constexpr int StampTail = 15; // "_" and ddmmyyyyhhnnss

QString stamp(TDateTime t)
{
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(t.day(), 2, 10, QChar(u'0'))
        .arg(t.month(), 2, 10, QChar(u'0'))
        .arg(t.year(), 4, 10, QChar(u'0'))
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'))
        .arg(t.second(), 2, 10, QChar(u'0'));
}

// Cuts the text before its last keep characters until its UTF-8 form fits maxBytes, never
// inside a pair of surrogates.
QString shortened(const QString &text, qsizetype keep, int maxBytes)
{
    QString head = text.left(text.size() - keep);
    const QString tail = text.right(keep);
    while (!head.isEmpty() && (head + tail).toUtf8().size() > maxBytes) {
        head.chop(1);
        if (!head.isEmpty() && head.back().isHighSurrogate())
            head.chop(1);
    }
    return head + tail;
}

// While the batch runs, the progress windows its builders open (the analysis opens one per
// run) are folded into the batch's own: their lines and bar are not shown, their end does not
// close it, and a stop asked while they poll is kept for the batch to see.
class BatchProgress : public QuietProgressSink {
public:
    explicit BatchProgress(ProgressSink *outer) : m_outer(outer) {}
    bool stopRequested() override { return stopAsked(); }

    bool stopAsked()
    {
        m_stopped = m_stopped || (m_outer && m_outer->stopRequested());
        return m_stopped;
    }
    ProgressSink *outer() const { return m_outer; }

private:
    ProgressSink *m_outer;
    bool m_stopped = false;
};

// Installs the folding sink around the one in place and shows the batch's window; both are
// put back on every way out.
class BatchWindow {
public:
    BatchWindow(const QString &title, int subjects) : m_saved(progressSink()), m_sink(m_saved)
    {
        // An operation window already open is replaced, as ProgressInfoStart would.
        ProgressStop();
        setProgressSink(&m_sink);
        if (m_saved) {
            m_saved->start(title, QString(), QString());
            m_saved->setLimits(0, subjects);
        }
        reopen();
    }
    ~BatchWindow()
    {
        ProgressStop(); // a builder's window left open
        setProgressSink(m_saved);
        if (m_saved)
            m_saved->stop();
    }
    BatchWindow(const BatchWindow &) = delete;
    BatchWindow &operator=(const BatchWindow &) = delete;

    void subject(size_t n, size_t count, const QString &name)
    {
        if (!m_saved)
            return;
        m_saved->setFileName(QStringLiteral("%1 di %2").arg(n).arg(count));
        m_saved->setInfo(name);
    }
    // The progress procedures answer only while an operation is open: a builder that polls
    // without a window of its own, or after its window closed, still sees a stop asked.
    void reopen()
    {
        if (!ProgressIsOpen())
            ProgressInfoStart(QString(), QString(), QString());
    }
    void step()
    {
        if (m_saved)
            m_saved->stepBy(1);
    }
    bool stopAsked() { return m_sink.stopAsked(); }

private:
    ProgressSink *m_saved;
    BatchProgress m_sink;
};

} // namespace

int BatchOutcome::prepared() const
{
    int n = 0;
    for (const BatchItem &i : items)
        n += i.done ? 1 : 0;
    return n;
}

const BatchItem *BatchOutcome::firstFailure() const
{
    for (const BatchItem &i : items)
        if (!i.done)
            return &i;
    return nullptr;
}

ReportBatch::ReportBatch(BatchOptions options, ReportEngine &rep) : m_options(std::move(options)), m_rep(rep) {}

QString ReportBatch::extension(BatchFormat format)
{
    return format == BatchFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".pdf");
}

QString ReportBatch::fileStem(const QString &code, const BatchSubject &subject, TDateTime now)
{
    const QString remarks = subject.remarks.trimmed();
    const QString prefix = remarks.isEmpty() ? code + u'_' : remarks + u'_' + code + u'_';
    return prefix + subject.nameParts.join(u'_') + u'_' + stamp(now);
}

QString ReportBatch::safeName(const QString &text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|'");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool bad = forbidden.contains(c) || c.category() == QChar::Other_Control || c == QChar(0x7F) ||
                         isEscapedFileNameByte(c.unicode());
        out += bad ? QChar(u'_') : c;
    }
    // A leading dot would hide the file, and "." or ".." name folders.
    if (out.startsWith(u'.'))
        out[0] = u'_';
    return out;
}

QString ReportBatch::claimFile(const QString &folder, const QString &stem, const QString &extension, QString *why)
{
    const auto fail = [&](const QString &reason) {
        if (why)
            *why = reason;
        return QString();
    };
    if (!qtCanOpenByName(folder) || !isFolder(folder))
        return fail(QStringLiteral("la cartella %1 non esiste").arg(storableFileName(folder)));
    const QString base = shortened(safeName(stem), std::min<qsizetype>(StampTail, stem.size()), MaxStemBytes);
    const QDir dir(folder);
    for (int n = 1; n < 10000; ++n) {
        const QString name = base + (n > 1 ? QStringLiteral("_%1").arg(n) : QString()) + extension;
        const QString path = dir.filePath(name);
        // The name holds no separator; the check keeps the file in the folder whatever changes.
        if (QFileInfo(path).absolutePath() != QFileInfo(dir.absolutePath()).absoluteFilePath())
            return fail(QStringLiteral("nome di file non valido: %1").arg(name));
        QFile claim(path);
        // Taken at once and only when new: another seat writing now gets the next number.
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!QFileInfo::exists(path))
            return fail(claim.errorString());
    }
    return fail(QStringLiteral("troppi file con il nome %1").arg(base));
}

bool ReportBatch::save(const BatchSubject &subject, BatchItem &item)
{
    const QString ext = extension(m_options.format);
    const QString path = claimFile(m_options.folder, fileStem(m_options.code, subject, appClock().nowLocal()), ext, &item.failure);
    if (path.isEmpty())
        return false;
    item.file = path;
    const bool written = m_options.format == BatchFormat::Xlsx ? writeReportXlsx(m_rep, path, &item.failure)
                                                               : writeReportPdf(m_rep, path, &item.failure);
    if (!written) {
        QFile::remove(path); // the empty file that held the name
        if (item.failure.isEmpty())
            item.failure = QStringLiteral("file non scritto");
        return false;
    }
    item.pages = m_rep.prepared().pageCount();
    return true;
}

BatchOutcome ReportBatch::run(const std::vector<BatchSubject> &subjects, const BatchPrepare &prepare)
{
    BatchOutcome outcome;
    BatchWindow window(m_options.title, int(std::min<size_t>(subjects.size(), 1u << 30)));
    const bool separate = !m_options.folder.isEmpty();
    bool first = true;
    for (size_t i = 0; i < subjects.size(); ++i) {
        if (window.stopAsked()) {
            outcome.stopped = true;
            break;
        }
        window.subject(i + 1, subjects.size(), subjects[i].name);
        window.reopen();
        BatchItem item;
        item.index = i;
        item.name = subjects[i].name;
        const BatchStep step = prepare(i, first || separate, item.failure);
        if (step == BatchStep::Stopped || (step == BatchStep::Failed && window.stopAsked())) {
            outcome.stopped = true;
            break;
        }
        if (step == BatchStep::Failed) {
            if (item.failure.isEmpty())
                item.failure = m_rep.lastError().isEmpty() ? QStringLiteral("rapporto non preparato") : m_rep.lastError();
        } else if (separate) {
            item.done = save(subjects[i], item);
        } else {
            item.done = true;
            first = false;
            const std::vector<int> &pages = m_rep.pagesPerReport();
            item.pages = m_rep.hasPendingReport() || pages.empty() ? 0 : pages.back();
        }
        outcome.items.push_back(item);
        window.step();
        if (!item.done && m_options.stopOnFailure)
            break;
    }
    return outcome;
}

void ReportBatch::deliver(const BatchOutcome &outcome) const
{
    if (const BatchItem *failed = outcome.firstFailure()) {
        QString text = QStringLiteral("Il rapporto di %1 non è stato creato.").arg(failed->name);
        if (!failed->file.isEmpty())
            text += u'\n' + (m_options.format == BatchFormat::Xlsx ? ExcelError : PdfError) + u'\n' +
                    QDir::toNativeSeparators(storableFileName(failed->file));
        if (!failed->failure.isEmpty())
            text += u'\n' + failed->failure;
        userInteraction().warning(text);
    }
    if (outcome.prepared() == 0)
        return;
    if (!m_options.folder.isEmpty()) {
        if (userInteraction().question(QStringLiteral("Si vuole aprire la cartella con i file generati ?")))
            desktopService().openFile(m_options.folder);
        return;
    }
    if (m_options.format == BatchFormat::Xlsx)
        myShowReportExcel(m_rep);
    else
        myShowReport(m_rep);
}
