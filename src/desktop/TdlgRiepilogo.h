#pragma once
// The import summary window: one line per file, failures in red, and a way to save the text.

#include "import/ImportFrame.h"

#include <QDialog>

class QTextEdit;
class QPushButton;

class TdlgRiepilogo : public QDialog {
    Q_OBJECT
public:
    explicit TdlgRiepilogo(QWidget *parent = nullptr);
    void addLine(const QString &text, bool red);
    void setLines(const std::vector<SummaryLine> &lines);
    // Writes the plain text of the summary to path; false with the reason on failure.
    bool saveTo(const QString &path, QString *error = nullptr) const;

    QTextEdit *memoRiepilogo;
    QPushButton *btnSalva;
    QPushButton *btnOK;

private:
    void salvaReport();
};

// Shows TdlgRiepilogo modally for imports of more than one file.
class WidgetImportSummaryView : public ImportSummaryView {
public:
    void showSummary(const QString &caption, const std::vector<SummaryLine> &lines) override;
};
