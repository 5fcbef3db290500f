#pragma once
// Lays out a loaded template over the engine's datasets into prepared pages.

#include "reports/Expression.h"
#include "reports/PreparedReport.h"
#include "reports/ReportExport.h"
#include "reports/ReportTemplate.h"

#include <QHash>
#include <functional>
#include <vector>

class ReportEngine;
class ReportDataset;

// The step of a chart's value axis: about a fifth of range, 1, 2, 2.5 or 5 times a power of ten.
double niceStep(double range);

class ReportBuilder : private ExprContext {
public:
    // Receives each page as soon as it is complete (out holds it as its last page); when
    // streaming it may take the page's items over, the page being dropped next.
    using PageSink = std::function<void(const PreparedReport &out, PreparedPage &page)>;

    ReportBuilder(const ReportEngine &engine, const ReportTemplate &tpl, PreparedReport &out);
    // Streaming: every complete page goes to the sink and is dropped from out at once, so that
    // only the page being laid out is held; keepRows false leaves out the spreadsheet rows too.
    void streamTo(PageSink sink, bool keepRows);
    void run();

    // Height in mm of a text wrapped at widthMm.
    static double textHeight(const TextStyle &style, const QString &text, double widthMm);
    // Width in mm of a text on one line, without padding.
    static double textWidth(const TextStyle &style, const QString &text);

private:
    struct Acc {
        double sum = 0;
        bool allInt = true;
        int64_t count = 0;
        FieldValue min, max;
        void add(const FieldValue &v);
        FieldValue result(const QString &function) const;
    };
    struct AggState {
        std::vector<Acc> groups;
        Acc section, total;
    };
    // Where a band's aggregates are read: a group level, the section so far, or everything.
    enum Scope { SectionScope = -1, TotalScope = -2 };
    using EvaluatedText = BandText;

    void printPage(const PageTemplate &page);
    void printSection(const Section &s);
    void startPage(bool first = false);
    void endPage();
    // Prints a band at the current position, on a new page when it does not fit.
    void printBand(const Band &b, int scope, bool exported = true);
    // Visible, and its printIf condition (if any) holds for the current row.
    bool printable(const Band &b);
    // The data bands of the section that print for the current row, their heights added.
    double rowHeight(const Section &s);
    void keepTogether(double height);
    double bandHeight(const Band &b, const std::vector<EvaluatedText> &texts) const;
    std::vector<EvaluatedText> evaluateTexts(const Band &b);
    void emitObjects(const Band &b, const std::vector<EvaluatedText> &texts, double top);
    void emitPicture(const ReportObject &o, const QRectF &r);
    static QImage decodedPicture(const QByteArray &bytes);
    void emitChart(const ReportObject &o, const QRectF &r);
    void addText(const QRectF &r, const QString &text, const std::shared_ptr<const TextStyle> &style);
    // Hands a printed band to the spreadsheet form of the report.
    void exportBand(const Band &b, const std::vector<EvaluatedText> &texts);
    ExportCell exportedValue(const ReportObject &o, const Expr &e, const FieldValue &shown);
    double usableBottom() const;

    FieldValue field(const QString &dataset, const QString &name) override;
    FieldValue variable(const QString &name) override;
    FieldValue call(const QString &name, const std::vector<FieldValue> &args) override;
    FieldValue aggregate(int index) override;

    const ReportEngine &m_engine;
    const ReportTemplate &m_tpl;
    PreparedReport &m_out;
    PageSink m_sink;
    bool m_keepRows = true;
    std::vector<AggState> m_aggs;
    ExportCollector m_export;

    const PageTemplate *m_page = nullptr;
    PreparedPage *m_current = nullptr;
    double m_y = 0;
    bool m_pageHeaderExported = false;
    bool m_freshPage = false;

    // The section being printed.
    const Section *m_section = nullptr;
    ReportDataset *m_sectionData = nullptr;
    bool m_repeatHeader = false;
    std::vector<FieldValue> m_row, m_prevRow;
    bool m_usePrev = false;
    int m_scope = TotalScope;
    int m_line = 0;
    QHash<QString, int> m_fieldCache; // field name (upper case) -> index in the section dataset
};
