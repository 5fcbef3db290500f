#pragma once
// EF_Card_Download: last download of a driver card, or the calibrations since the last
// download of a workshop card.

#include "tacho/card/TCardEF.h"

class TEF_Card_Download : public TSignedCardEF {
public:
    TEF_Card_Download(Bytes data, int cardType);

    int cardType = 0;
    uint32_t LastCardDownload = 0;
    uint16_t noOfCalibrationsSinceDownload = 0;
};

class TEF_Card_Download2 : public TEF_Card_Download {
public:
    using TEF_Card_Download::TEF_Card_Download;
};
