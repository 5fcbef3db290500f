#pragma once
// The date fields and the period group every report dialog shares.
//
// DateField: a date typed whole as gg/mm/aaaa (or left empty), with a calendar pop-up. Enter
// applies the date (applied()) and goes no further: it never presses a dialog's button.
//
// PeriodBox: the group "Periodo" with "Dal:", "Al:" and the period list ("Oggi" ... "Ultimi 12
// mesi"); choosing an entry sets both dates from today's date of the program's clock.
//
//   auto *period = new PeriodBox(this);
//   TDateTime dal, al;
//   if (!period->readPeriod(dal, al)) return; // the user was told why

#include "core/TDateTime.h"

#include <QGroupBox>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QToolButton;

class DateField : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);

    // The date typed; zero when the field is empty or does not hold a valid date.
    TDateTime date() const;
    bool isEmpty() const;
    // Empty, or a whole valid date.
    bool isValid() const;
    // The text as typed, trimmed ("" when empty).
    QString text() const;
    void setDate(TDateTime date); // zero empties the field
    void setText(const QString &text); // as if typed
    void clear();
    // Hour and minute taken by date() when a date is read (the "Al:" of the vehicle reports
    // ends at 23:59); zero by default.
    void setTimeOfDay(int hour, int minute);

    QLineEdit *edit;
    QToolButton *calendarButton;

signals:
    // Enter was pressed in the field, or a day was chosen in the calendar.
    void applied();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showCalendar();
    int m_hour = 0, m_minute = 0;
};

class PeriodBox : public QGroupBox {
    Q_OBJECT
public:
    explicit PeriodBox(QWidget *parent = nullptr, const QString &title = QStringLiteral("Periodo"));

    // The ten entries of the period list: caption and key ("Oggi", "OGGI"), ..., the registers' list.
    static const std::vector<std::pair<QString, QString>> &entries();

    // Sets both dates to the period of a key ("MESEP", ...), as choosing it does.
    void applyPeriod(const QString &key);
    // Reads the period: zero for an empty field. False, after a warning that says why, when a
    // field holds something that is no date or "Al:" comes before "Dal:".
    bool readPeriod(TDateTime &dal, TDateTime &al) const;

    DateField *eDal, *eAl;
    QComboBox *eOppure;
    // For controls a dialog adds under the period (rows from 3 on).
    QGridLayout *layout;

signals:
    void periodChosen();
};
