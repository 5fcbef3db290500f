#pragma once
// "Scadenze": what falls due, most urgent first: driver card and vehicle unit downloads due
// soon or overdue, cards in force and calibrations due within the days chosen (default 30), each
// with its day and the days left, red when overdue and orange when due soon, as the registers
// colour them. The list comes from archive/Scadenze.h, as `cronarca scadenze` prints it.

#include "archive/Scadenze.h"
#include "core/MemTable.h"

#include <QDialog>

class MemTableModel;
class QPushButton;
class QSpinBox;
class QTableView;

class TdlgScadenze : public QDialog {
    Q_OBJECT
public:
    explicit TdlgScadenze(QWidget *parent = nullptr);

    // Reads the deadlines again for the days chosen; false (after telling the user) when the
    // archive could not be read.
    bool Aggiorna();
    void Esporta();

    QSpinBox *eGiorni;
    QPushButton *btnAggiorna, *btnEsporta, *btnUscita;
    QTableView *gridScadenze;
    // One row per deadline: TIPO, NOME, NUMERO, DATA, GIORNI, STATO, and STATE (the colour).
    MemTable mtScadenze;
    MemTableModel *mtScadenzeModel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shownOnce = false;
};
