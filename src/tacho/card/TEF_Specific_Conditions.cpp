/*
 * Decodes the specific conditions of a card; card type and generation set the number of slots, and
 * the second generation has a pointer in front of them.
 */
#include "tacho/card/TEF_Specific_Conditions.h"

#include "tacho/card/CardFields.h"
#include "core/Constants.h"

#include <algorithm>

using namespace cardfields;

namespace {
constexpr size_t ConditionRecordSize = 5;

bool readConditionRecord(ByteReader &r, TSpecificConditionRecord &c)
{
    c.entryTime = readTimeReal(r);
    c.SpecificConditionType = r.u8();
    return c.entryTime != 0;
}
} // namespace

TEF_Specific_Conditions::TEF_Specific_Conditions(Bytes data, int cardType, int generation)
    : TSignedCardEF(data), cardType(cardType)
{
    size_t offset = 0;
    if (generation == 2) {
        FixedLayout layout(data, 2);
        conditionPointerNewestRecord = uint16_t(layout.reader().u16());
        offset = 2;
    }
    if (cardType == DRIVER_CARD)
        noOfSpecificConditionRecords = generation == 1 ? 56 : 112;
    else
        noOfSpecificConditionRecords = 2;
    // The count is fixed by the card type, not declared by the card: a shorter block
    // simply holds fewer records.
    ByteReader r = recordsFrom(data, offset);
    // The division drops an incomplete last record: 52 bytes give 10 records, with 2 bytes left
    // over. noOfSpecificConditionRecords keeps the nominal count and can exceed the number of
    // records read.
    const size_t fits = std::min(size_t(noOfSpecificConditionRecords), r.remaining() / ConditionRecordSize);
    readRecords(r, fits, ConditionRecordSize, specificConditionRecords, readConditionRecord);
}
