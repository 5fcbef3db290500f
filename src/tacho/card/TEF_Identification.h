#pragma once
// EF_Identification: the card identification and the holder identification of the
// card type (driver, workshop, control or company). Same layout in both generations.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

class TEF_Identification : public TSignedCardEF {
public:
    TEF_Identification(Bytes data, int cardType);

    int cardType = 0;
    TCardIdentification cardIdentification;
    TDriverCardHolderIdentification driverCardHolderIdentification;
    TWorkshopCardHolderIdentification workshopCardHolderIdentification;
    TControlCardHolderIdentification controlCardHolderIdentification;
    TCompanyCardHolderIdentification companyCardHolderIdentification;
};

class TEF_Identification2 : public TEF_Identification {
public:
    using TEF_Identification::TEF_Identification;
};
