#pragma once
// The report engine: loads a template, binds datasets and variables, prepares the pages.
//
//   ReportEngine &rep = frxRep1();
//   rep.clearDatasets();
//   rep.setDataset("Art7", mtArt7);                      // an in-memory table, or any ReportDataset
//   rep.clearVariables();
//   rep.setVariable("DAL", "01/03/2024");
//   if (!rep.loadTemplate("Violazioni"))                 // report/Violazioni.crr in the program folder
//       return;                                          // the user was told which file failed
//   rep.SetSectionVisible("Art7", hasRows);
//   rep.prepareReport(firstSubject);                     // false: pages add to the ones prepared
//   myShowReport();                                      // or mySaveReport(file), the preview, ...
//
// Streaming (the command line, file outputs of long reports): with setStreaming(true),
// prepareReport only makes the report ready, and the outputs lay its pages out while they
// write them, holding one page at a time. Each report prepared keeps a copy of its template,
// variables and dataset rows, so that the next subject of a batch may refill the same tables:
// prepareReport(false) adds a report after the ones waiting, and the outputs lay them all out
// in turn, page numbers running through the whole output as when the pages are kept.

#include "core/MemTable.h"
#include "reports/PreparedReport.h"
#include "reports/ReportDataset.h"
#include "reports/ReportTemplate.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ReportEngine {
public:
    // Answers a name the engine does not know (company variables); nullopt leaves it unanswered.
    using GetValueHandler = std::function<std::optional<FieldValue>(const QString &name)>;
    // Runs a declared function; the name is upper case.
    using FunctionHandler = std::function<FieldValue(const QString &name, const std::vector<FieldValue> &args)>;

    static QString templateExtension() { return QStringLiteral(".crr"); }

    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    // Datasets by the names the templates use (case-insensitive).
    void setDataset(const QString &name, std::shared_ptr<ReportDataset> dataset);
    // A cursor over the table; the table must outlive the preparing.
    void setDataset(const QString &name, const MemTable &table);
    void setDataset(const QString &name, MemTable &&table) = delete; // the cursor would outlive it
    void clearDatasets();
    ReportDataset *dataset(const QString &name) const;

    void clearVariables();
    void setVariable(const QString &name, FieldValue value);

    // "function HM(minutes: integer): string": templates may then call HM.
    void addFunction(const QString &declaration);
    QStringList functionNames() const { return m_functions; }
    void setFunctionHandler(FunctionHandler handler) { m_onFunction = std::move(handler); }
    void setGetValueHandler(GetValueHandler handler) { m_onGetValue = std::move(handler); }

    // Loads programFile("report/<name>.crr"): the office's own template when there is one. On
    // failure the previous template and pages are dropped and the user is told which file could
    // not be read.
    bool loadTemplate(const QString &name);
    bool loadFromFile(const QString &path);
    // For tests and tools: a template from text, pictures relative to baseDir; no message.
    bool loadFromText(const QByteArray &xml, const QString &baseDir, QString *error);
    bool isLoaded() const { return m_template.has_value(); }
    const ReportTemplate *loadedTemplate() const { return m_template ? &*m_template : nullptr; }
    QString templatePath() const { return m_template ? m_template->path : QString(); }
    QString lastError() const { return m_lastError; }

    // Visibility of a page of the template, and of the bands "Header" + name and "Data" + name.
    void SetPageVisible(const QString &pageName, bool visible);
    void SetSectionVisible(const QString &sectionName, bool visible);

    // Prepares the loaded template over the datasets. clearLastReport: true for a report of one
    // subject or the first of several; false adds the pages after the ones prepared before.
    bool prepareReport(bool clearLastReport = true);
    // The pages of each report prepared since the last clearing, in order: known at once when
    // the pages are kept, after an output has laid them out when streaming.
    const std::vector<int> &pagesPerReport() const { return m_reportPages; }
    const PreparedReport &prepared() const { return m_prepared; }
    PreparedReport &prepared() { return m_prepared; }

    // Pages laid out only while an output writes them (see above). Loading a template leaves
    // the reports waiting as they are; a failed load drops them, as it drops kept pages.
    void setStreaming(bool on) { m_streaming = on; }
    bool streaming() const { return m_streaming; }
    // Prepared in streaming mode and waiting for an output to lay it out.
    bool hasPendingReport() const { return !m_pending.empty(); }
    // Lays the reports waiting out, one after the other from the first page, into out (emptied
    // first), handing each page to sink as soon as it is complete and dropping it then (the sink
    // may take its items over); keepRows false leaves out the spreadsheet rows as well.
    // pageCount: the pages of the whole output when counted before ([PAGES]). False when no
    // report is pending.
    bool layOut(PreparedReport &out, const std::function<void(const PreparedReport &, PreparedPage &)> &sink,
                bool keepRows, int pageCount = 0);
    // Whether the loaded template, or that of a report waiting, prints the number of pages
    // ([PAGES]): a streamed output then counts the pages first.
    bool printsPageCount() const;

    // Used while preparing.
    FieldValue variableValue(const QString &upperName) const;
    FieldValue callFunction(const QString &upperName, const std::vector<FieldValue> &args) const;

private:
    // A report prepared in streaming mode, waiting for an output.
    struct Pending {
        ReportTemplate tpl;
        QHash<QString, FieldValue> variables;
        QHash<QString, std::shared_ptr<ReportDataset>> datasets; // copies of the rows
    };
    void dropReport();
    // otherPictures: where pictures missing beside the template are looked up (empty: nowhere).
    bool loadFromText(const QByteArray &xml, const QString &baseDir, const QString &otherPictures, QString *error);
    Pending pendingNow() const;

    QHash<QString, std::shared_ptr<ReportDataset>> m_datasets; // keys upper case
    QHash<QString, FieldValue> m_variables;                    // keys upper case
    QStringList m_functions;
    FunctionHandler m_onFunction;
    GetValueHandler m_onGetValue;
    std::optional<ReportTemplate> m_template;
    PreparedReport m_prepared;
    QString m_lastError;
    bool m_streaming = false;
    std::vector<Pending> m_pending;
    std::vector<int> m_reportPages;
};

// The program's one report engine, with the report functions and company variables installed.
ReportEngine &frxRep1();
