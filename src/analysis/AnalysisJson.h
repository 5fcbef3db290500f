#pragma once
// The results of an analysis run as JSON, for the command line and for scripts: the result
// lists by their names, records with their fields, times as local ISO text without a zone.

#include "analysis/AnalysisEngine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace AnalysisJson {
// "2024-03-04T06:00:00", or null for no date.
QJsonValue localTime(TDateTime t);
// One member per result list of the run (the run's lists and the working-day lists).
QJsonObject lists(const AnalysisEngine &engine);
} // namespace AnalysisJson

class MemTable;
class TabelleViolazioni;

namespace AnalysisJson {
// The rows of a table, fields by name: times as local ISO text, texts, numbers.
QJsonArray rows(const MemTable &t);
// One member per section dataset ("Art6_1" ... "Art19_1", "MI").
QJsonObject sections(const TabelleViolazioni &t);
// The count variables (N261 ... MIP) and NTOT.
QJsonObject counts(const TabelleViolazioni &t);
} // namespace AnalysisJson
