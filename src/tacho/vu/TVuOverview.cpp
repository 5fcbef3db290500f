/*
 * Fills the overview's repeated records and its download details. Records of either generation end
 * up in the same vector, and since TTachoFile uses one TVuOverview for a whole parse, several
 * overview transfers add up there, while the download fields are overwritten.
 */
#include "tacho/vu/TVuOverview.h"

using namespace VuRecord;

void TVuOverview::UpdateVuCompanyLocksData(Bytes p, int count)
{
    // The reader needs its VuRecord prefix because the member companyLocks hides the function of
    // that name inside the class.
    appendRecords(p, count, VuSize::CompanyLocks1, companyLocks, [](ByteReader &r) { return VuRecord::companyLocks(r, 1); });
    noOfLocks = int(companyLocks.size());
}

void TVuOverview::UpdateVuCompanyLocksData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::CompanyLocks2, companyLocks, [](ByteReader &r) { return VuRecord::companyLocks(r, 2); });
    noOfLocks = int(companyLocks.size());
}

void TVuOverview::UpdateVuControlActivityData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::ControlActivity1, controlActivity,
                  [](ByteReader &r) { return VuRecord::controlActivity(r, 1); });
    noOfControls = int(controlActivity.size());
}

void TVuOverview::UpdateVuControlActivityData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::ControlActivity2, controlActivity,
                  [](ByteReader &r) { return VuRecord::controlActivity(r, 2); });
    noOfControls = int(controlActivity.size());
}

void TVuOverview::UpdateVuDownloadActivityData(ByteReader &r, int gen)
{
    // The reader is the caller's own, so its position moves past these three fields; gen decides
    // whether the card number takes 18 or 19 bytes.
    downloadingTime = r.u32();
    fullCardNumber = VuRecord::fullCardNumber(r, gen);
    companyOrWorkshopName = VuRecord::name(r);
}
