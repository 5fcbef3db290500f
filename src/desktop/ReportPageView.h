#pragma once
// One prepared page drawn at a zoom factor, with the text found by the preview marked.

#include <QRectF>
#include <QWidget>

class PreparedReport;

class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);
    void setReport(const PreparedReport *report);
    void setPage(int page);
    void setZoom(double zoom);
    void setHighlight(const QRectF &mm) { m_highlight = mm; update(); }
    int page() const { return m_page; }
    double zoom() const { return m_zoom; }
    // Device pixels a millimetre at the current zoom.
    double pxPerMm() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void resizeToPage();

    const PreparedReport *m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1;
    QRectF m_highlight;
};
