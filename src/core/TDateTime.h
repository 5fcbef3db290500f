#pragma once
// A date-time as the program keeps it: whole seconds since 1899-12-30 00:00, always UTC
// unless a caller converted it to local time on purpose. The value 0 means "no date".
// The operating system's time zone never touches it.

#include <QString>
#include <string>
#include <compare>
#include <cstdint>
#include <optional>

class QDateTime;
class QDate;

class TDateTime {
public:
    static constexpr int64_t SecsPerDay = 86400;
    static constexpr int64_t UnixEpochDays = 25569; // 1970-01-01 in days since 1899-12-30

    constexpr TDateTime() = default;
    static constexpr TDateTime fromSeconds(int64_t s) { TDateTime t; t.m_secs = s; return t; }
    static constexpr TDateTime fromUnix(int64_t unixSecs) { return fromSeconds(unixSecs + UnixEpochDays * SecsPerDay); }
    static TDateTime fromDate(int year, int month, int day);
    static TDateTime fromDateTime(int year, int month, int day, int hour, int minute, int second = 0);
    static TDateTime fromDays(int64_t days) { return fromSeconds(days * SecsPerDay); }
    static TDateTime fromQDate(const QDate &d);
    static TDateTime fromQDateTime(const QDateTime &dt); // taken as wall-clock value, zone ignored

    constexpr int64_t seconds() const { return m_secs; }
    constexpr int64_t toUnix() const { return m_secs - UnixEpochDays * SecsPerDay; }
    constexpr bool isZero() const { return m_secs == 0; }
    double toDays() const { return double(m_secs) / SecsPerDay; }
    int64_t dayNumber() const; // whole days since 1899-12-30 (floor)

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    void decodeDate(int &y, int &m, int &d) const;
    // 1 for Sunday ... 7 for Saturday
    int dayOfWeek() const;
    // 1 for Monday ... 7 for Sunday
    int isoDayOfWeek() const;

    TDateTime date() const { return fromDays(dayNumber()); }
    int secondOfDay() const { return int(m_secs - dayNumber() * SecsPerDay); }
    TDateTime addDays(int64_t n) const { return fromSeconds(m_secs + n * SecsPerDay); }
    TDateTime addSecs(int64_t n) const { return fromSeconds(m_secs + n); }
    TDateTime addMonths(int n) const; // day cut to the length of the target month

    // "2016-01-31T00:00:00Z"
    QString toIso() const;
    // The same text as UTF-8 bytes, made without Qt's strings (dumps write many of them).
    std::string toIsoUtf8() const;
    // "dd/mm/yyyy"
    QString toItalianDate() const;
    // "dd/mm/yyyy hh:nn"
    QString toItalianDateTime() const;
    // Parses an Italian date "d/m/yyyy" (also with '-' or '.'); nullopt when it is no date.
    static std::optional<TDateTime> parseItalianDate(const QString &s);

    QDate toQDate() const;
    QDateTime toQDateTimeUtc() const;

    constexpr auto operator<=>(const TDateTime &) const = default;

    static bool isLeapYear(int y);
    static int daysInMonth(int y, int m);

private:
    int64_t m_secs = 0;
};

// USec seconds after 1970-01-01 00:00 UTC; 4294967295 (all bits set) gives the date-time 0.
inline TDateTime UnixToDateTime(uint32_t USec)
{
    if (USec == 0xFFFFFFFFu)
        return TDateTime();
    return TDateTime::fromUnix(USec);
}
