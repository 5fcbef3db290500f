#pragma once
// The preview window of a prepared report: page view, zoom, page navigation, find text,
// printing through the system's print dialog, saving as PDF or spreadsheet.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QPrinter;
class ReportEngine;
class ReportPageView;

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(ReportEngine &engine, QWidget *parent = nullptr);

    int currentPage() const; // 1-based
    int pageCount() const;
    void goToPage(int page); // 1-based, kept within the report
    // Zoom as a factor (1 = 100 %), or the whole page width / whole page in the window.
    void setZoom(double factor);
    void fitWidth();
    void fitPage();
    double zoom() const;
    // Next occurrence of text (any case) after the one found last, across pages; false when
    // there is none.
    bool findNext(const QString &text);
    bool printTo(QPrinter &printer, int fromPage = 0, int toPage = 0);
    void savePdf();
    void saveExcel();

    ReportPageView *pageView;
    QScrollArea *scroll;
    QToolButton *btnPrint, *btnPdf, *btnExcel, *btnFirst, *btnPrior, *btnNext, *btnLast, *btnFind;
    QSpinBox *edPage;
    QLabel *lblPages;
    QComboBox *cbZoom;
    QLineEdit *edFind;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBar(QWidget *bar);
    void updateNavigation();
    void zoomChosen(int index);
    void print();
    QString chooseFile(const QString &caption, const QString &filter, const QString &extension);

    ReportEngine &m_engine;
    int m_foundPage = 0;
    int m_foundItem = -1;
};

// Shows the prepared report of an engine modally.
void showReportPreview(ReportEngine &engine, QWidget *parent = nullptr);
