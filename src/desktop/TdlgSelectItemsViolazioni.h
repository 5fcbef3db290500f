#pragma once
// "Correzione Violazioni riscontrate": before the infringement report the user may deselect
// infringements, section by section; the counts follow, and the corrections are applied to
// the section tables on request.

#include "analysis/TabelleViolazioni.h"
#include "reports/ReportViolazioni.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class MemTableModel;

// Whether the review is shown; the dialog's check box writes it back when it closes.
extern bool SelectItemsViolazioni;

class TdlgSelectItemsViolazioni : public QDialog {
    Q_OBJECT
public:
    // Result of exec(): Accepted after "Applica correzioni", Ignored after "Ignora correzioni",
    // Rejected when the window was closed.
    enum { Ignored = 2 };

    TdlgSelectItemsViolazioni(TabelleViolazioni &tables, const QString &driver, QWidget *parent = nullptr);

    // The review as the infringement report asks for it: shown while SelectItemsViolazioni is
    // set, its outcome by the button that closed it.
    static EsitoRevisione revisione(TabelleViolazioni &tables, const QString &driver, QWidget *parent);

    // The header: one row per non-empty section (Sigla, Descr, Prima, Dopo).
    QTableWidget *mtHeader;
    QStackedWidget *pages;
    QLabel *lblDriver;
    QCheckBox *cbMostra;
    QPushButton *btnAggiorna, *btnApplica, *btnIgnora;

    // Shows the page of a header row.
    void mtHeaderAfterScroll(int row);
    // Recounts the selected rows of every section into Dopo.
    void Aggiorna1Click();
    // Applies the corrections and closes.
    void BitBtn1Click();
    // The page of a section (nullptr for none).
    QTableView *grid(const QString &sigla) const;

protected:
    void done(int r) override;
    void showEvent(QShowEvent *e) override;

private:
    struct Page {
        QString sigla;
        QWidget *page;
        QLabel *label;
    };
    QTableView *addGrid(QWidget *page, const QString &sigla);
    void FormShow();
    // Every column of every section whole: the dialog opens wide enough to show them.
    void fitToColumns();

    TabelleViolazioni &m_tables;
    std::vector<Page> m_pages;
    std::vector<std::pair<QString, QTableView *>> m_grids;
};
