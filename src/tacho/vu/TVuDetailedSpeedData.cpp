/*
 * Turns the minute blocks of a detailed speed transfer into records and works out one block's
 * figures on request, storing nothing from that second step.
 */
#include "tacho/vu/TVuDetailedSpeedData.h"

#include "core/Codec.h"

void TVuDetailedSpeedData::UpdateVuDetailedSpeedData(Bytes p, int count)
{
    VuRecord::appendRecords(p, count, VuSize::DetailedSpeedBlock, vuDetailedSpeedBlocks,
                            [](ByteReader &r) { return VuRecord::detailedSpeedBlock(r); });
    noOfSpeedBlocks = int(vuDetailedSpeedBlocks.size());
}

void TVuDetailedSpeedData::getSpeedInfo(const TVuDetailedSpeedBlock &block, int &averageSpeed, std::string &strSpeed,
                                        int &minSpeed, int &maxSpeed)
{
    int sum = 0;
    // These are the opposite ends of a byte's range, so the first speed sets both limits.
    minSpeed = 255;
    maxSpeed = 0;
    for (uint8_t s : block.speedsPerSecond) {
        sum += s;
        if (s < minSpeed)
            minSpeed = s;
        if (s > maxSpeed)
            maxSpeed = s;
    }
    averageSpeed = sum / 60;
    const Bytes speeds(block.speedsPerSecond, sizeof block.speedsPerSecond);
    // The second argument is the index of the last byte, 59 for 60 speeds, not the length.
    strSpeed = bintostr(speeds, int(speeds.size()) - 1);
}
