#pragma once
// Hand-made rows for the cross-checks, written straight into an archive opened by the data
// module: the card insertions a vehicle unit recorded and the vehicles a driver card recorded.
// Names, plates and card numbers are invented; times are UTC.

#include "../registers/RegisterFixture.h"
#include "../registers/VehicleFixture.h"

namespace verifiche_fixture {

// A card insertion (and its withdrawal; zero: still inserted) recorded by the unit of a vehicle.
inline void addInsertion(Tdm &tdm, const QString &vrn, const QString &surname, const QString &firstName, const QString &card,
                         TDateTime in, TDateTime out)
{
    auto q = tdm.creaQuery(QStringLiteral(
        "INSERT INTO VEHICLE_CARD_IW_DATA (VRN, HOLDER_SURNAME, HOLDER_FIRST_NAME, FULL_CARD_NUMBER, CARD_INSERTION_TIME, "
        "CARD_WITHDRAWAL_TIME, CARD_SLOT_NUMBER) VALUES (:VRN, :S, :F, :C, :I, :W, 0)"));
    q->setText(QStringLiteral("VRN"), vrn);
    q->setText(QStringLiteral("S"), surname);
    q->setText(QStringLiteral("F"), firstName);
    q->setText(QStringLiteral("C"), card);
    q->setTimestamp(QStringLiteral("I"), in);
    vehicle_fixture::bindTime(*q, QStringLiteral("W"), out);
    q->execute();
    tdm.Transaction1().commitRetaining();
}

// A vehicle (its registration number) recorded on a driver's card, first to last use.
inline void addUsedVehicle(Tdm &tdm, int driverId, const QString &card, const QString &vrn, TDateTime first, TDateTime last)
{
    auto q = tdm.creaQuery(QStringLiteral(
        "INSERT INTO DRIVER_USEDVEHICLES (CARD_NUMBER, ODOMETER_BEGIN, ODOMETER_END, FIRST_USE, LAST_USE, VIN, DRIVERS_ID) "
        "VALUES (:C, 1000, 1200, :F, :L, :V, :D)"));
    q->setText(QStringLiteral("C"), card);
    q->setTimestamp(QStringLiteral("F"), first);
    q->setTimestamp(QStringLiteral("L"), last);
    q->setText(QStringLiteral("V"), vrn);
    q->setInt(QStringLiteral("D"), driverId);
    q->execute();
    tdm.Transaction1().commitRetaining();
}

// A driver whose card in force has exactly this number (the register fixture gives ident + "01").
inline void setCardNumber(Tdm &tdm, int driverId, const QString &card)
{
    auto q = tdm.creaQuery(QStringLiteral("UPDATE DRIVERS_CARD SET CARD_NUMBER = :C WHERE DRIVERS_ID = :D"));
    q->setText(QStringLiteral("C"), card);
    q->setInt(QStringLiteral("D"), driverId);
    q->execute();
    tdm.Transaction1().commitRetaining();
}

// The company's fleet for the cross-check tests, in June 2024, Italian time (UTC+2): two
// company drivers and a driver whose card the archive holds in lower case, two company vehicles.
struct Fleet {
    int rossi = 0, bianchi = 0, weber = 0;
    int fb = 0, ek = 0, xy = 0;

    explicit Fleet(RegisterArchive &a)
    {
        Tdm &tdm = *a.tdm;
        rossi = a.addDriver({.surname = QStringLiteral("ROSSI"), .firstName = QStringLiteral("MARIO"),
                                                   .ident = QStringLiteral("I1000000000001"), .lastDownload = day(2024, 6, 20, 9)});
        bianchi = a.addDriver({.surname = QStringLiteral("BIANCHI"), .firstName = QStringLiteral("LUCA"),
                                                     .ident = QStringLiteral("I1000000000002"), .lastDownload = day(2024, 6, 21, 9)});
        weber = a.addDriver({.surname = QStringLiteral("WEBER"), .firstName = QStringLiteral("JONAS"),
                                                   .ident = QStringLiteral("df000012345678"), .lastDownload = day(2024, 6, 22, 9)});
        setCardNumber(tdm, weber, QStringLiteral("df00001234567801"));
        using vehicle_fixture::addVehicle;
        fb = addVehicle(tdm, {.vrn = QStringLiteral("FB482KT"), .vin = QStringLiteral("ZCFC135A005123456"),
                              .lastDownload = day(2024, 6, 1, 9)});
        ek = addVehicle(tdm, {.vrn = QStringLiteral("EK731PZ"), .vin = QStringLiteral("WMAH05ZZ47M012345"),
                              .lastDownload = day(2024, 3, 30, 9)});
        // A hired vehicle in the archive, not the company's.
        xy = addVehicle(tdm, {.vrn = QStringLiteral("XY123AB"), .vin = QStringLiteral("VF1MA000012345678"),
                              .lastDownload = day(2024, 6, 2, 9)});

        const QString fbVrn = QStringLiteral("FB482KT");
        // Ours: Rossi's card, and Weber's as the unit writes it (upper case).
        addInsertion(tdm, fbVrn, QStringLiteral("ROSSI"), QStringLiteral("MARIO"), QStringLiteral("I100000000000101"),
                     day(2024, 6, 3, 5), day(2024, 6, 3, 15));
        addInsertion(tdm, fbVrn, QStringLiteral("WEBER"), QStringLiteral("JONAS"), QStringLiteral("DF00001234567801"),
                     day(2024, 6, 6, 5), day(2024, 6, 6, 14));
        // Someone else's card, three times: 05/06 07:00, 09/06 23:30 (the day before "Al:"),
        // 10/06 00:30 (the "Al:" day itself), all Italian time.
        const QString neri = QStringLiteral("I999999999999901");
        addInsertion(tdm, fbVrn, QStringLiteral("NERI"), QStringLiteral("PAOLO"), neri, day(2024, 6, 5, 5), day(2024, 6, 5, 16));
        addInsertion(tdm, fbVrn, QStringLiteral("NERI"), QStringLiteral("PAOLO"), neri, day(2024, 6, 9, 21, 30), TDateTime());
        addInsertion(tdm, fbVrn, QStringLiteral("NERI"), QStringLiteral("PAOLO"), neri, day(2024, 6, 9, 22, 30), day(2024, 6, 10, 6));
        // Another company's vehicle recorded Rossi too: not a question about our vehicles.
        addInsertion(tdm, QStringLiteral("XY123AB"), QStringLiteral("ROSSI"), QStringLiteral("MARIO"),
                     QStringLiteral("I100000000000101"), day(2024, 6, 4, 5), day(2024, 6, 4, 15));

        // The vehicles on the cards: Rossi in ours (the plate in another letter case too), in the
        // hired one, and with his previous card in the hired one; Bianchi in ours only; a use
        // beginning on the "Al:" day.
        addUsedVehicle(tdm, rossi, QStringLiteral("I100000000000101"), fbVrn, day(2024, 6, 3, 5), day(2024, 6, 3, 15));
        addUsedVehicle(tdm, rossi, QStringLiteral("I100000000000101"), QStringLiteral("ek731pz"), day(2024, 6, 7, 5),
                       day(2024, 6, 7, 15));
        addUsedVehicle(tdm, rossi, QStringLiteral("I100000000000101"), QStringLiteral("XY123AB"), day(2024, 6, 4, 5),
                       day(2024, 6, 4, 15));
        addUsedVehicle(tdm, rossi, QStringLiteral("I100000000000100"), QStringLiteral("XY123AB"), day(2024, 6, 2, 5),
                       day(2024, 6, 2, 12));
        addUsedVehicle(tdm, bianchi, QStringLiteral("I100000000000201"), QStringLiteral("EK731PZ"), day(2024, 6, 8, 5),
                       day(2024, 6, 8, 15));
        addUsedVehicle(tdm, bianchi, QStringLiteral("I100000000000201"), QStringLiteral("GG555HH"), day(2024, 6, 9, 22, 30),
                       day(2024, 6, 10, 8));
    }
};

} // namespace verifiche_fixture
