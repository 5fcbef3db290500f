/*
 * Decodes the activity log of a company card: the constructor reads the 2-byte pointer, then
 * readRecords fills the list through readCompanyRecord.
 */
#include "tacho/card/TEF_Company_Activity_Data.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

namespace {
constexpr size_t PointerSize = 2;
// One type byte, three 4-byte times, 18 bytes of card number and 15 of vehicle registration.
constexpr size_t CompanyRecordSize = 46;

bool readCompanyRecord(ByteReader &r, TCompanyActivityRecord &c)
{
    c.companyActivityType = r.u8();
    c.companyActivityTime = readTimeReal(r);
    readFullCardNumber(r, c.cardNumberInformation);
    readVehicleRegistration(r, c.vehicleRegistrationInformation);
    c.downloadPeriodBegin = readTimeReal(r);
    c.downloadPeriodEnd = readTimeReal(r);
    // A time of 0 marks an empty slot, so the list may be shorter than noOfCompanyActivityRecords.
    return c.companyActivityTime != 0;
}
} // namespace

TEF_Company_Activity_Data::TEF_Company_Activity_Data(Bytes data, int noOfCompanyActivityRecords)
    : TCardEF(data), noOfCompanyActivityRecords(noOfCompanyActivityRecords)
{
    {
        FixedLayout layout(data, PointerSize);
        companyPointerNewestRecord = uint16_t(layout.reader().u16());
    }
    ByteReader r = recordsFrom(data, PointerSize);
    readRecords(r, size_t(noOfCompanyActivityRecords), CompanyRecordSize, companyActivityRecords, readCompanyRecord);
}
