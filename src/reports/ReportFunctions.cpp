/*
 * Supplies what templates ask for beyond their datasets: descriptions of events, names of card
 * holders, minutes as text and the active user's company data. installReportFunctions declares the
 * functions to an engine and installs the two handlers, which choose the answer by name. Holder
 * names come from the archive through lookupName, which turns a closed archive or a failed query
 * into "no name", so that a report can still be prepared. frxRep1 creates the shared engine on
 * first use with all this installed.
 */
#include "reports/ReportFunctions.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "core/Codec.h"
#include "reports/ReportEngine.h"

namespace {

const QString Unknown = QStringLiteral("Sconosciuto");

// First row of a one-parameter lookup as "FIRST SURNAME"; nullopt when there is none or the
// archive cannot answer.
std::optional<QString> lookupName(const QString &sql, const QString &value)
{
    if (!dm || !dm->isOpen())
        return std::nullopt;
    try {
        // The query must name its parameter ID and select the two name parts in the order they are
        // shown.
        auto q = dm->creaQuery(sql);
        q->setText(QStringLiteral("ID"), value);
        q->execute();
        if (!q->next())
            return std::nullopt;
        return q->asText(0) + u' ' + q->asText(1);
    } catch (const DbError &) {
        return std::nullopt;
    }
}

std::optional<QString> registeredDriver(const QString &cardid)
{
    // Only the first 14 characters are compared, so numbers that differ after them find the same
    // driver. The ordering makes the choice repeatable when several rows match.
    return lookupName(QStringLiteral("SELECT FIRST 1 FIRST_NAME, SURNAME FROM DRIVERS WHERE DRIVER_IDENTIFICATION = :ID "
                                     "ORDER BY DRIVERS_ID"),
                      cardid.left(14));
}

int firstInt(const std::vector<FieldValue> &args)
{
    if (args.empty())
        return 0;
    // A text that is no whole number gives 0: " 75 " is 75, "7.5" is 0.
    if (args[0].index() == 4)
        return std::get<QString>(args[0]).trimmed().toInt();
    return int(fieldValueNumber(args[0]));
}

QString firstText(const std::vector<FieldValue> &args) { return args.empty() ? QString() : fieldValueText(args[0]); }

} // namespace

QString frGetEventFaultDescr(int code)
{
    QString category, description;
    // The lookup gets the whole code while the text shows its low byte: 259 is printed as 3.
    // Category and description are filled in by one arg call, so a "%2" inside the category is not
    // replaced.
    getEventFaultType(code, category, description);
    if (!category.isEmpty())
        return QStringLiteral("%1 - %2: %3").arg(code & 255).arg(category, description);
    return QStringLiteral("%1 - %2").arg(code & 255).arg(description);
}

QString frGetCardOwner(const QString &cardid)
{
    if (cardid.isEmpty())
        return QString();
    return registeredDriver(cardid).value_or(Unknown);
}

QString frGetCardOwnerSpecial(const QString &cardid)
{
    if (cardid.isEmpty())
        return QString();
    if (auto name = registeredDriver(cardid))
        return *name;
    // This table is searched by the full number, not cut to 14 characters.
    const auto holder = lookupName(QStringLiteral("SELECT FIRST 1 HOLDER_FIRST_NAME, HOLDER_SURNAME FROM VEHICLE_CARD_IW_DATA "
                                                  "WHERE FULL_CARD_NUMBER = :ID ORDER BY VEHICLE_CARD_IW_DATA_ID"),
                                   cardid);
    // The unknown mark follows even a name found here, which tells it from a registered driver.
    return holder.value_or(QString()) + u' ' + Unknown;
}

std::optional<FieldValue> frxRep1GetValue(const QString &name)
{
    // The values are read at each call, so a change of the active user shows the next time a name
    // is asked for.
    const QString n = name.toUpper();
    if (n == u"FOOTER")
        return ActiveUser.ReportFooter;
    if (n == u"RAGSOC")
        return ActiveUser.RagSoc;
    if (n == u"INDIRIZZO")
        return ActiveUser.Indirizzo;
    if (n == u"CITTA")
        return ActiveUser.Citta;
    return std::nullopt;
}

FieldValue frxRep1UserFunction(const QString &name, const std::vector<FieldValue> &args)
{
    const QString n = name.toUpper();
    if (n == u"GETEVENTFAULTDESCR")
        return frGetEventFaultDescr(firstInt(args));
    if (n == u"GETCARDOWNER")
        return frGetCardOwner(firstText(args));
    if (n == u"GETCARDOWNERSPECIAL")
        return frGetCardOwnerSpecial(firstText(args));
    if (n == u"HM")
        return Tdm::mkHM(firstInt(args));
    if (n == u"HMRR")
        return Tdm::mkHM2(firstInt(args));
    // A function declared below without a branch here yields an empty value.
    return {};
}

// The names must agree with the branches of frxRep1UserFunction; case does not matter there.
void installReportFunctions(ReportEngine &engine)
{
    engine.addFunction(QStringLiteral("function GetEventFaultDescr(code: Integer): string"));
    engine.addFunction(QStringLiteral("function GetCardOwner(cardid: string): string"));
    engine.addFunction(QStringLiteral("function GetCardOwnerSpecial(cardid: string): string"));
    engine.addFunction(QStringLiteral("function HM(minutes: integer): string"));
    engine.addFunction(QStringLiteral("function HMRR(minutes: integer): string"));
    engine.setFunctionHandler(frxRep1UserFunction);
    engine.setGetValueHandler(frxRep1GetValue);
}

ReportEngine &frxRep1()
{
    // Built once, on the first call, and not deleted here, so no destructor runs for it when the
    // program's statics are torn down.
    static ReportEngine *engine = [] {
        auto *e = new ReportEngine;
        installReportFunctions(*e);
        return e;
    }();
    return *engine;
}
