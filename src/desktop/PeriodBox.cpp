/*
 * Lets the user give a date by typing it or from a calendar, and a period as two such dates or as
 * an entry of a list. A DateField stores no date: date() parses the text at each call and adds the
 * hour and minute set beforehand. PeriodBox sends a chosen key through getOppure and writes the
 * result into both fields. Call readPeriod before using the dates, because date() gives zero for a
 * mistyped date just as for an empty field.
 */
#include "desktop/PeriodBox.h"

#include "core/Clock.h"
#include "core/Codec.h"
#include "core/Interaction.h"
#include "registers/RegisterWork.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWidgetAction>

DateField::DateField(QWidget *parent) : QWidget(parent)
{
    edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    // Digits and slashes only; the whole date is checked when it is read.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), edit));
    edit->setMaxLength(10);
    edit->installEventFilter(this);
    // The sample has eleven characters, one more than a whole date, and 16 pixels are added for
    // the frame and margins.
    const int width = edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16;
    edit->setMinimumWidth(width);
    calendarButton = new QToolButton(this);
    calendarButton->setObjectName(QStringLiteral("calendarButton"));
    calendarButton->setText(QStringLiteral("▾"));
    calendarButton->setToolTip(QStringLiteral("Scegli dal calendario"));
    // Without focus of its own the button does not take the cursor out of the field when it is
    // clicked.
    calendarButton->setFocusPolicy(Qt::NoFocus);
    connect(calendarButton, &QToolButton::clicked, this, &DateField::showCalendar);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(edit, 1);
    l->addWidget(calendarButton);
    // Focus given to the DateField goes on to its line edit.
    setFocusProxy(edit);
}

QString DateField::text() const { return edit->text().trimmed(); }

bool DateField::isEmpty() const { return text().isEmpty(); }

bool DateField::isValid() const { return isEmpty() || TDateTime::parseItalianDate(text()).has_value(); }

TDateTime DateField::date() const
{
    const auto d = TDateTime::parseItalianDate(text());
    if (!d)
        return TDateTime();
    // With 23:59 set, "31/01/2020" is read as 31/01/2020 23:59; with 0:00 the parsed day is
    // returned unchanged.
    return (m_hour || m_minute) ? TDateTime::fromDateTime(d->year(), d->month(), d->day(), m_hour, m_minute) : *d;
}

void DateField::setDate(TDateTime date)
{
    // The text holds the day alone: a time in the given date is lost, and date() adds the one from
    // setTimeOfDay.
    edit->setText(date.isZero() ? QString() : date.toQDate().toString(QStringLiteral("dd/MM/yyyy")));
}

void DateField::setText(const QString &text) { edit->setText(text); }

void DateField::clear() { edit->clear(); }

void DateField::setTimeOfDay(int hour, int minute)
{
    m_hour = hour;
    m_minute = minute;
}

// Sees the keys before the line edit does, since the constructor installed this object as its
// filter; returning true keeps the key from the line edit.
bool DateField::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == edit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Applied here, and kept from the dialog's default button.
            emit applied();
            return true;
        }
        if (key == Qt::Key_F4 || (key == Qt::Key_Down && (static_cast<QKeyEvent *>(e)->modifiers() & Qt::AltModifier))) {
            showCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void DateField::showCalendar()
{
    // The menu lives on the stack and owns the calendar. exec returns once the menu has closed, so
    // the lambdas can capture popup by reference.
    QMenu popup(this);
    auto *calendar = new QCalendarWidget(&popup);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setGridVisible(true);
    calendar->setFirstDayOfWeek(Qt::Monday);
    const TDateTime current = date();
    // Empty or invalid text opens the calendar on today of the program's clock.
    calendar->setSelectedDate(current.isZero() ? appClock().today().toQDate() : current.toQDate());
    auto *action = new QWidgetAction(&popup);
    action->setDefaultWidget(calendar);
    popup.addAction(action);
    connect(calendar, &QCalendarWidget::clicked, &popup, [&](const QDate &d) {
        setDate(TDateTime::fromQDate(d));
        popup.close();
        emit applied();
    });
    // Enter on the selected day comes through this signal, so a date can be chosen from the
    // keyboard too.
    connect(calendar, &QCalendarWidget::activated, &popup, [&](const QDate &d) {
        setDate(TDateTime::fromQDate(d));
        popup.close();
        emit applied();
    });
    popup.exec(edit->mapToGlobal(QPoint(0, edit->height())));
}

PeriodBox::PeriodBox(QWidget *parent, const QString &title) : QGroupBox(title, parent)
{
    setObjectName(QStringLiteral("Periodo"));
    eDal = new DateField(this);
    eDal->setObjectName(QStringLiteral("eDal"));
    eAl = new DateField(this);
    eAl->setObjectName(QStringLiteral("eAl"));
    eOppure = new QComboBox(this);
    eOppure->setObjectName(QStringLiteral("eOppure"));
    eOppure->addItem(QString(), QString());
    for (const auto &[caption, key] : entries())
        eOppure->addItem(caption, key);
    // activated reports a choice by the user, not a change of index by code, so code can set the
    // list without overwriting the dates.
    connect(eOppure, &QComboBox::activated, this, [this](int i) {
        applyPeriod(eOppure->itemData(i).toString());
        emit periodChosen();
    });
    layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Dal:"), this), 0, 0);
    layout->addWidget(eDal, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Al:"), this), 1, 0);
    layout->addWidget(eAl, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Oppure:"), this), 2, 0);
    layout->addWidget(eOppure, 2, 1);
}

const std::vector<std::pair<QString, QString>> &PeriodBox::entries() { return RegisterWork::periodEntries(); }

void PeriodBox::applyPeriod(const QString &key)
{
    // getOppure starts from the dates now in the fields and changes these two variables, which are
    // then written back without a time.
    TDateTime dal = eDal->date(), al = eAl->date();
    getOppure(key, dal, al, appClock().today());
    eDal->setDate(dal.date());
    eAl->setDate(al.date());
}

bool PeriodBox::readPeriod(TDateTime &dal, TDateTime &al) const
{
    // Both fields are checked before dal and al are written: after an invalid date the caller's
    // variables are untouched, but after a wrong order they already hold the dates read.
    for (const DateField *f : {eDal, eAl})
        if (!f->isValid()) {
            userInteraction().warning(QStringLiteral("La data \"%1\" non è valida: scriverla come gg/mm/aaaa.").arg(f->text()));
            return false;
        }
    dal = eDal->date();
    al = eAl->date();
    // Days are compared without their time, so the same day in both fields passes. With one end
    // empty there is no order to check.
    if (!dal.isZero() && !al.isZero() && al.date() < dal.date()) {
        userInteraction().warning(QStringLiteral("La data \"Al:\" viene prima della data \"Dal:\"."));
        return false;
    }
    return true;
}
