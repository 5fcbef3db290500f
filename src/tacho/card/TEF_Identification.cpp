/*
 * Decodes the identification of the card and then that of its holder, whose layout depends on the
 * card type. The type is supplied by the caller and not taken from this block. Only the holder
 * struct of that type is filled; the others keep their initial values.
 */
#include "tacho/card/TEF_Identification.h"

#include "tacho/card/CardFields.h"
#include "core/Constants.h"

using namespace cardfields;

namespace {
// One state byte, 16 bytes of card number, a 36-byte name and three 4-byte times.
constexpr size_t CardIdentificationSize = 65;
// A 36-byte name, a 36-byte address, 72 bytes of holder name and 2 of language. Driver (78) and
// company (74) holders take less.
constexpr size_t LongestHolderSize = 146; // workshop and control cards
} // namespace

TEF_Identification::TEF_Identification(Bytes data, int cardType) : TSignedCardEF(data), cardType(cardType)
{
    FixedLayout layout(data, CardIdentificationSize + LongestHolderSize);
    ByteReader r = layout.reader();
    TCardIdentification &id = cardIdentification;
    id.cardIssuingMemberState = r.u8();
    readCardNumber(r, cardType, id.cardNumber);
    readName(r, id.cardIssuingAuthorityName);
    id.cardIssueDate = readTimeReal(r);
    id.cardValidityBegin = readTimeReal(r);
    id.cardExpiryDate = readTimeReal(r);

    switch (cardType) {
    case DRIVER_CARD: {
        TDriverCardHolderIdentification &h = driverCardHolderIdentification;
        readHolderName(r, h.cardHolderName);
        h.cardHolderBirthDate = readDatef(r);
        r.copyTo(h.cardHolderPreferredLanguage);
        break;
    }
    case WORKSHOP_CARD: {
        TWorkshopCardHolderIdentification &h = workshopCardHolderIdentification;
        readName(r, h.workshopName);
        readAddress(r, h.workshopAddress);
        readHolderName(r, h.cardHolderName);
        r.copyTo(h.cardHolderPreferredLanguage);
        break;
    }
    case CONTROL_CARD: {
        TControlCardHolderIdentification &h = controlCardHolderIdentification;
        readName(r, h.controlBodyName);
        readAddress(r, h.controlBodyAddress);
        readHolderName(r, h.cardHolderName);
        r.copyTo(h.cardHolderPreferredLanguage);
        break;
    }
    case COMPANY_CARD: {
        TCompanyCardHolderIdentification &h = companyCardHolderIdentification;
        readName(r, h.companyName);
        readAddress(r, h.companyAddress);
        r.copyTo(h.cardHolderPreferredLanguage);
        break;
    }
    // Any other type keeps the card identification and fills no holder struct.
    default: break;
    }
}
