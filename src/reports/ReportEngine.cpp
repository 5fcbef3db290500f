/*
 * Holds what a report is made of (a template, named datasets, variables and functions) and turns
 * it into pages. Binding and loading come first, then the visibility calls, then prepareReport,
 * which hands the engine to ReportBuilder so that names are resolved through it. In streaming mode
 * prepareReport sets a copy of that state aside in m_pending instead, and layOut later swaps each
 * copy in and runs the same builder. A failed load discards the template, the kept pages and the
 * waiting reports together.
 */
#include "reports/ReportEngine.h"

#include "core/AppPaths.h"
#include "core/FileAccess.h"
#include "core/Interaction.h"
#include "reports/ReportBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

void ReportEngine::setDataset(const QString &name, std::shared_ptr<ReportDataset> dataset)
{
    // The key is folded to upper case here and again in dataset(), which is what makes the lookup
    // case-insensitive. Binding a name a second time replaces the earlier dataset.
    m_datasets.insert(name.toUpper(), std::move(dataset));
}

void ReportEngine::setDataset(const QString &name, const MemTable &table)
{
    setDataset(name, std::make_shared<MemTableDataset>(table));
}

void ReportEngine::clearDatasets() { m_datasets.clear(); }

// The pointer stays owned by the shared_ptr in the map, so it must not be kept across a rebinding
// or clearDatasets. An unknown name gives nullptr.
ReportDataset *ReportEngine::dataset(const QString &name) const
{
    const auto it = m_datasets.constFind(name.toUpper());
    return it == m_datasets.constEnd() ? nullptr : it->get();
}

void ReportEngine::clearVariables() { m_variables.clear(); }

void ReportEngine::setVariable(const QString &name, FieldValue value) { m_variables.insert(name.toUpper(), std::move(value)); }

// Call this before loading a template, because the parser is given the list of names as it stands
// then. A text that does not start with "function" is taken whole as the name, and a repeated name
// is ignored.
void ReportEngine::addFunction(const QString &declaration)
{
    static const QRegularExpression re(QStringLiteral("^\\s*function\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declaration);
    const QString name = (m.hasMatch() ? m.captured(1) : declaration.trimmed()).toUpper();
    if (!m_functions.contains(name))
        m_functions << name;
}

// A variable set by the program wins over the handler, which is asked just for names not found.
// The name is looked up as it comes, so the caller must pass it in upper case.
FieldValue ReportEngine::variableValue(const QString &upperName) const
{
    const auto it = m_variables.constFind(upperName);
    if (it != m_variables.constEnd())
        return *it;
    if (m_onGetValue) {
        if (auto v = m_onGetValue(upperName))
            return *v;
    }
    return {};
}

FieldValue ReportEngine::callFunction(const QString &upperName, const std::vector<FieldValue> &args) const
{
    return m_onFunction ? m_onFunction(upperName, args) : FieldValue();
}

void ReportEngine::dropReport()
{
    m_template.reset();
    m_prepared.clear();
    m_pending.clear();
    m_reportPages.clear();
}

bool ReportEngine::loadTemplate(const QString &name)
{
    return loadFromFile(programFile(QStringLiteral("report/") + name + templateExtension()));
}

bool ReportEngine::loadFromFile(const QString &path)
{
    QString error;
    QByteArray xml;
    if (!QFileInfo::exists(path))
        error = QStringLiteral("il file non esiste");
    else
        readRegularFile(path, MaxTemplateBytes, xml, error);
    // An office's own template (installed: in the per-user folder) may name its own pictures
    // there and the shipped ones all the same.
    const QString folder = QFileInfo(path).absolutePath();
    const bool own = installedLayout() && QDir(folder) == QDir(userDataFolder() + QStringLiteral("report"));
    if (error.isEmpty() && loadFromText(xml, folder, own ? workdir() : QString(), &error)) {
        m_template->path = path;
        return true;
    }
    // A file that could not be read did not reach loadFromText, so the old report is dropped here
    // too; after a failed parse this repeats a drop already done.
    dropReport();
    m_lastError = error;
    userInteraction().warning(
        QStringLiteral("Impossibile leggere il modello di stampa \"%1\" (%2): il rapporto non è stato creato.")
            .arg(QDir::toNativeSeparators(path), error));
    return false;
}

bool ReportEngine::loadFromText(const QByteArray &xml, const QString &baseDir, QString *error)
{
    return loadFromText(xml, baseDir, QString(), error);
}

bool ReportEngine::loadFromText(const QByteArray &xml, const QString &baseDir, const QString &otherPictures, QString *error)
{
    // Pictures of templates in the report folder are named from the program folder ("immagini/...").
    const QString pictures = QFileInfo(baseDir).fileName() == u"report" ? QFileInfo(baseDir).absolutePath() : baseDir;
    QString why;
    auto t = parseReportTemplate(xml, pictures, m_functions, &why, otherPictures);
    if (!t) {
        dropReport();
        m_lastError = why;
        if (error)
            *error = why;
        return false;
    }
    // Kept pages and waiting reports are left alone, so a following prepareReport(false) can add
    // to them. Visibility set on the previous template is lost with it.
    m_template = std::move(t);
    m_lastError.clear();
    return true;
}

void ReportEngine::SetPageVisible(const QString &pageName, bool visible)
{
    if (!m_template)
        return;
    for (PageTemplate &p : m_template->pages) {
        if (p.name.compare(pageName, Qt::CaseInsensitive) == 0)
            p.visible = visible;
    }
}

void ReportEngine::SetSectionVisible(const QString &sectionName, bool visible)
{
    if (!m_template)
        return;
    // Kind and name must both match: "Art7" reaches a Header band called HeaderArt7 and a Data
    // band called DataArt7, but not a band of another kind with such a name.
    const QString header = QStringLiteral("Header") + sectionName, data = QStringLiteral("Data") + sectionName;
    m_template->forEachBand([&](Band &b) {
        if ((b.kind == BandKind::Header && b.name.compare(header, Qt::CaseInsensitive) == 0) ||
            (b.kind == BandKind::Data && b.name.compare(data, Qt::CaseInsensitive) == 0))
            b.visible = visible;
    });
}

// The template is dereferenced unchecked, so one must be loaded; prepareReport tests this first.
ReportEngine::Pending ReportEngine::pendingNow() const
{
    Pending p{*m_template, m_variables, {}};
    // A table bound under two names is copied once.
    QHash<const ReportDataset *, std::shared_ptr<ReportDataset>> copies;
    for (auto it = m_datasets.constBegin(); it != m_datasets.constEnd(); ++it) {
        // The first sight of a dataset creates an empty slot that is filled below; a second name
        // for the same dataset finds it filled. A null dataset stays null under its name.
        std::shared_ptr<ReportDataset> &copy = copies[it->get()];
        if (!copy && *it)
            copy = std::make_shared<RowsDataset>(**it);
        p.datasets.insert(it.key(), copy);
    }
    return p;
}

bool ReportEngine::prepareReport(bool clearLastReport)
{
    // Clearing comes before the template test, so earlier pages go even when nothing is loaded and
    // the call returns false.
    if (clearLastReport) {
        m_prepared.clear();
        m_pending.clear();
        m_reportPages.clear();
    }
    if (!m_template)
        return false;
    if (m_streaming) {
        m_pending.push_back(pendingNow());
        return true;
    }
    // The builder appends to m_prepared, so this report's share is the difference: 3 pages before
    // and 5 after record 2.
    const int before = m_prepared.pageCount();
    ReportBuilder(*this, *m_template, m_prepared).run();
    m_reportPages.push_back(m_prepared.pageCount() - before);
    return true;
}

bool ReportEngine::layOut(PreparedReport &out, const std::function<void(const PreparedReport &, PreparedPage &)> &sink,
                          bool keepRows, int pageCount)
{
    if (m_pending.empty())
        return false;
    out.clear();
    out.knownPageCount = pageCount;
    m_reportPages.clear();
    for (Pending &p : m_pending) {
        // The builder reads datasets and variables through the engine: the waiting report's own
        // stand in for the current ones while it is laid out.
        std::swap(m_datasets, p.datasets);
        std::swap(m_variables, p.variables);
        const int before = out.pageCount();
        ReportBuilder builder(*this, p.tpl, out);
        builder.streamTo(sink, keepRows);
        builder.run();
        // Swapping back restores the engine's current bindings and also returns the waiting
        // report's own data to it. As m_pending is not emptied, layOut can run again, for instance
        // once to count the pages and once to write them.
        std::swap(m_datasets, p.datasets);
        std::swap(m_variables, p.variables);
        m_reportPages.push_back(out.pageCount() - before);
    }
    return true;
}

namespace {
bool templatePrintsPageCount(const ReportTemplate &tpl)
{
    bool found = false;
    const auto scan = [&](Expr &e) { found = found || (e.kind == Expr::Kind::Variable && e.name == u"PAGES"); };
    // forEachBand visits for writing; nothing is changed here.
    const_cast<ReportTemplate &>(tpl).forEachBand([&](Band &b) {
        for (ReportObject &o : b.objects)
            for (TextSegment &t : o.text)
                if (t.expr)
                    visitExpr(*t.expr, scan);
    });
    return found;
}
} // namespace

bool ReportEngine::printsPageCount() const
{
    if (m_template && templatePrintsPageCount(*m_template))
        return true;
    return std::any_of(m_pending.begin(), m_pending.end(), [](const Pending &p) { return templatePrintsPageCount(p.tpl); });
}
