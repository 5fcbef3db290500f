#pragma once
// The detailed speed transfer (TREP 0x04, 0x24): one block of 60 speeds per minute.

#include "tacho/vu/VuRecords.h"

#include <string>

class TVuDetailedSpeedData : public TVuSignedData {
public:
    int noOfSpeedBlocks = 0;
    std::vector<TVuDetailedSpeedBlock> vuDetailedSpeedBlocks;

    void UpdateVuDetailedSpeedData(Bytes p, int count);

    // A block's average (integer sum of the 60 speeds divided by 60), minimum, maximum and
    // the 60 speeds as two upper-case hexadecimal digits each.
    static void getSpeedInfo(const TVuDetailedSpeedBlock &block, int &averageSpeed, std::string &strSpeed,
                             int &minSpeed, int &maxSpeed);
};
