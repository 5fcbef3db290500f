#pragma once
// User management (administrators only): the list of users and the commands on it. Every
// change is committed or rolled back as soon as the user form closes.

#include <QDialog>
#include <cstdint>

class DbRecord;
class QAction;
class QTableWidget;
class TdlgUtenti;

class TfrmUtenti : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUtenti(QWidget *parent = nullptr);

    enum Column { ColAbilitato, ColNickname, ColCognome, ColNome, ColUfficio };
    QTableWidget *grid;
    QAction *actElimina, *actNuovo, *actModifica, *actAggiorna;
    TdlgUtenti *form; // created with the window, freed with it

    void actAggiornaExecute();
    void actNuovoExecute();
    void actModificaExecute();
    void actEliminaExecute();

    // Key of the selected row; 0 when none.
    int64_t currentId() const;
    void selectId(int64_t id);

private:
    void editRow(DbRecord &row);
};
