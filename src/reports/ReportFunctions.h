#pragma once
// The five functions every template may call and the company variables it may print.

#include "core/MemTable.h"

#include <QString>
#include <optional>
#include <vector>

class ReportEngine;

// "18 - category: description" (the low byte of the code), or "18 - description" when the
// type has no category.
QString frGetEventFaultDescr(int code);
// Name of the registered driver of a card ("FIRST SURNAME"); "Sconosciuto" when none, empty
// for an empty card id. Drivers are matched on the first 14 characters of the card number.
QString frGetCardOwner(const QString &cardid);
// As frGetCardOwner; a card known only to a vehicle unit gives the holder's name followed by
// " Sconosciuto", a card found nowhere " Sconosciuto".
QString frGetCardOwnerSpecial(const QString &cardid);

// FOOTER, RAGSOC, INDIRIZZO, CITTA (any case) from the settings; nullopt for any other name.
std::optional<FieldValue> frxRep1GetValue(const QString &name);
// GetEventFaultDescr, GetCardOwner, GetCardOwnerSpecial, HM, HMRR (any case), first parameter.
FieldValue frxRep1UserFunction(const QString &name, const std::vector<FieldValue> &args);

// Declares the five functions to an engine and installs both handlers.
void installReportFunctions(ReportEngine &engine);
