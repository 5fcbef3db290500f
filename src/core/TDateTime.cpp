/*
 * Turns calendar dates into whole seconds counted from 1899-12-30 and back, without asking the
 * operating system for a time zone. Building goes from year, month and day through daysFromCivil
 * to a day count shifted by UnixEpochDays; reading goes from the seconds through dayNumber and
 * civilFromDays back to the parts. Both text forms, the month arithmetic and the Qt conversions
 * rest on decodeDate and secondOfDay. The divisions that may meet negative values round down, so
 * moments before 1899-12-30 still split into a day and a time within it.
 */
#include "core/TDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March to February here, which puts the leap day last: January and February
    // count with the year before.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years: -1 gives era -1, not
    // 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 is 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The leap days gathered so far are taken out before dividing by 365; otherwise the last days
    // of a year would slip into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the March start: January and February go back to the following calendar year.
    y = int(yy + (m <= 2));
}

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // C++ division cuts towards zero, so an inexact quotient of operands with different signs is
    // one too high: -1 / 86400 gives 0 and is corrected to -1.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString two(int v) { return QString::number(v).rightJustified(2, u'0'); }
} // namespace

bool TDateTime::isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int TDateTime::daysInMonth(int y, int m)
{
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    return (m == 2 && isLeapYear(y)) ? 29 : len[m - 1];
}

TDateTime TDateTime::fromDate(int year, int month, int day)
{
    return fromDays(daysFromCivil(year, unsigned(month), unsigned(day)) + UnixEpochDays);
}

TDateTime TDateTime::fromDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The time is simply added, so hour 24 lands on 00:00 of the next day.
    return fromDate(year, month, day).addSecs(int64_t(hour) * 3600 + minute * 60 + second);
}

TDateTime TDateTime::fromQDate(const QDate &d)
{
    if (!d.isValid())
        return TDateTime();
    return fromDate(d.year(), d.month(), d.day());
}

TDateTime TDateTime::fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return TDateTime();
    const QTime t = dt.time();
    // Milliseconds are dropped, as the value holds whole seconds.
    return fromQDate(dt.date()).addSecs(t.hour() * 3600 + t.minute() * 60 + t.second());
}

// Rounding down keeps secondOfDay within 0 to 86399: at -1 second the day is -1 and the second of
// the day 86399.
int64_t TDateTime::dayNumber() const { return floorDiv(m_secs, SecsPerDay); }

void TDateTime::decodeDate(int &y, int &m, int &d) const { civilFromDays(dayNumber() - UnixEpochDays, y, m, d); }

int TDateTime::year() const { int y, m, d; decodeDate(y, m, d); return y; }
int TDateTime::month() const { int y, m, d; decodeDate(y, m, d); return m; }
int TDateTime::day() const { int y, m, d; decodeDate(y, m, d); return d; }
int TDateTime::hour() const { return secondOfDay() / 3600; }
int TDateTime::minute() const { return (secondOfDay() / 60) % 60; }
int TDateTime::second() const { return secondOfDay() % 60; }

// Adding 7 makes the remainder of a negative day number positive. Day 25569 (1970-01-01) leaves 5,
// and (5 + 7 + 6) % 7 + 1 gives 5, a Thursday.
int TDateTime::dayOfWeek() const
{
    // 1899-12-30 was a Saturday (7).
    return int(((dayNumber() % 7) + 7 + 6) % 7) + 1;
}

int TDateTime::isoDayOfWeek() const
{
    const int w = dayOfWeek();
    return w == 1 ? 7 : w - 1;
}

TDateTime TDateTime::addMonths(int n) const
{
    int y, m, d;
    decodeDate(y, m, d);
    // Months are counted from 0 in one running number, so years carry by themselves. 2016-01-31
    // plus 1 gives 24193, hence year 2016, month 2, and day 31 is cut to 29.
    int total = y * 12 + (m - 1) + n;
    int ny = int(floorDiv(total, 12));
    int nm = total - ny * 12 + 1;
    int nd = std::min(d, daysInMonth(ny, nm));
    return fromDate(ny, nm, nd).addSecs(secondOfDay());
}

QString TDateTime::toIso() const
{
    int y, m, d;
    decodeDate(y, m, d);
    return QString::number(y).rightJustified(4, u'0') + u'-' + two(m) + u'-' + two(d) + u'T' + two(hour()) + u':' +
           two(minute()) + u':' + two(second()) + u'Z';
}

std::string TDateTime::toIsoUtf8() const
{
    int y, m, d;
    decodeDate(y, m, d);
    // The fixed template has room for four year digits and no sign; other years take the slower
    // path.
    if (y < 0 || y > 9999)
        return toIso().toStdString();
    const int sod = secondOfDay();
    const int parts[] = {m, d, sod / 3600, sod / 60 % 60, sod % 60};
    std::string out = "0000-00-00T00:00:00Z";
    out[0] = char('0' + y / 1000), out[1] = char('0' + y / 100 % 10), out[2] = char('0' + y / 10 % 10),
    out[3] = char('0' + y % 10);
    // Position of the tens digit of month, day, hour, minute and second in the template, in the
    // order of parts.
    static const int at[] = {5, 8, 11, 14, 17};
    for (int i = 0; i < 5; ++i) {
        out[size_t(at[i])] = char('0' + parts[i] / 10);
        out[size_t(at[i]) + 1] = char('0' + parts[i] % 10);
    }
    return out;
}

QString TDateTime::toItalianDate() const
{
    int y, m, d;
    decodeDate(y, m, d);
    return two(d) + u'/' + two(m) + u'/' + QString::number(y).rightJustified(4, u'0');
}

QString TDateTime::toItalianDateTime() const { return toItalianDate() + u' ' + two(hour()) + u':' + two(minute()); }

std::optional<TDateTime> TDateTime::parseItalianDate(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})\\s*$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const int d = m.captured(1).toInt(), mo = m.captured(2).toInt(), y = m.captured(3).toInt();
    // The month is checked before daysInMonth is asked; 29/2/2015 fails because that month has 28
    // days.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo))
        return std::nullopt;
    return fromDate(y, mo, d);
}

QDate TDateTime::toQDate() const
{
    int y, m, d;
    decodeDate(y, m, d);
    return QDate(y, m, d);
}

QDateTime TDateTime::toQDateTimeUtc() const
{
    return QDateTime(toQDate(), QTime(hour(), minute(), second()), Qt::UTC);
}
