/*
 * Turns raw card bytes into the shared field records. Each reader consumes a fixed number of bytes
 * from the ByteReader it is given, so calls must follow the card's field order, and the larger
 * readers are chains of the smaller ones. FixedLayout supplies such a reader over a block that may
 * be too short.
 */
#include "tacho/card/CardFields.h"

#include "core/Codec.h"

#include <algorithm>

namespace cardfields {

FixedLayout::FixedLayout(Bytes block, size_t layoutSize)
{
    if (layoutSize > MaxLayout)
        throw DecodeError("layout too large");
    // This view points into the caller's bytes, which must outlive the layout.
    if (block.size() >= layoutSize) {
        m_view = block.first(layoutSize);
        return;
    }
    // A 10-byte block with a 17-byte layout reads as its 10 bytes followed by 7 zeros.
    m_buf.fill(0);
    std::copy(block.begin(), block.end(), m_buf.begin());
    m_view = Bytes(m_buf.data(), layoutSize);
}

TDatef readDatef(ByteReader &r)
{
    Bytes b = r.take(4);
    TDatef d;
    // Bytes 19 85 07 23 (hex) give 1985, 7, 23; digits are not range-checked.
    d.year = uint16_t(bcdByte(b[0]) * 100 + bcdByte(b[1]));
    d.month = uint8_t(bcdByte(b[2]));
    d.day = uint8_t(bcdByte(b[3]));
    return d;
}

void readExtendedSerialNumber(ByteReader &r, TExtendedSerialNumber &rec)
{
    rec.serialNumber = r.u32();
    rec.date_Month = uint8_t(bcdByte(r.u8()));
    rec.date_Year = uint8_t(bcdByte(r.u8()));
    rec.equipmentType = r.u8();
    rec.manufacturerCode = r.u8();
}

void readName(ByteReader &r, TName &rec) { UpdateNameField(r.take(36), rec); }
void readAddress(ByteReader &r, TAddress &rec) { UpdateAddressField(r.take(36), rec); }

void readHolderName(ByteReader &r, THolderName &rec)
{
    readName(r, rec.holderSurname);
    readName(r, rec.holderFirstNames);
}

void readVehicleRegistration(ByteReader &r, TVehicleRegistrationIdentification &rec)
{
    rec.vehicleRegistrationNation = r.u8();
    UpdateVehicleRegistrationNumberField(r.take(14), rec.vehicleRegistrationNumber);
}

void readCardNumber(ByteReader &r, int cardType, TCardNumber &rec) { UpdateCardNumberField(r.take(16), cardType, rec); }

void readFullCardNumber(ByteReader &r, TFullCardNumber &rec)
{
    rec.cardType = r.u8();
    rec.cardIssuingMemberState = r.u8();
    // The type read first decides how the 16 number bytes are split.
    readCardNumber(r, rec.cardType, rec.cardNumber);
}

void readControlActivityRecord(ByteReader &r, TControlActivityRecord &rec)
{
    rec.controlType = r.u8();
    rec.controlTime = readTimeReal(r);
    readFullCardNumber(r, rec.controlCardNumber);
    readVehicleRegistration(r, rec.controlVehicleRegistration);
    rec.controlDownloadPeriodBegin = readTimeReal(r);
    rec.controlDownloadPeriodEnd = readTimeReal(r);
}

} // namespace cardfields
