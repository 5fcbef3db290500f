// The in-memory table: typed fields, rows by name or index, sorting, removing and clearing.

#include "core/MemTable.h"

#include <gtest/gtest.h>

namespace {

// Row 0 fills all seven fields, row 1 leaves out the last and row 2 gives only the ID, so the
// tests have full, partly null and almost wholly null rows. Index numbers used below follow the
// field order here, for example 3 for NOME.
MemTable sample()
{
    MemTable t(QStringLiteral("mtProva"), {{QStringLiteral("ID"), MemTable::Type::Int},
                                           {QStringLiteral("GRANDE"), MemTable::Type::Int64},
                                           {QStringLiteral("VALORE"), MemTable::Type::Double},
                                           {QStringLiteral("NOME"), MemTable::Type::Text},
                                           {QStringLiteral("QUANDO"), MemTable::Type::DateTime},
                                           {QStringLiteral("ATTIVO"), MemTable::Type::Bool},
                                           {QStringLiteral("FOTO"), MemTable::Type::Image}});
    // 1 << 40 is 1099511627776, too large for 32 bits, so a 64-bit field that passed through an
    // int would be noticed.
    t.append({3, int64_t(1) << 40, 2.5, QStringLiteral("b"), TDateTime::fromDate(2024, 1, 2), true, QByteArray("png")});
    t.append({1, 7, 1, QStringLiteral("a"), TDateTime::fromDateTime(2024, 1, 2, 8, 30), false});
    t.append({2});
    return t;
}

TEST(MemTable, rowsAreReadByNameOrIndexWithTheirTypes)
{
    const MemTable t = sample();
    EXPECT_EQ(t.name(), QStringLiteral("mtProva"));
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.fieldCount(), 7);
    // Field names are found regardless of letter case, and an unknown name gives -1 here, whereas
    // reading a value by such a name throws.
    EXPECT_EQ(t.fieldIndex(QStringLiteral("nome")), 3);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("ASSENTE")), -1);
    EXPECT_EQ(t.asInt(0, QStringLiteral("ID")), 3);
    EXPECT_EQ(t.asInt64(0, 1), int64_t(1) << 40);
    EXPECT_EQ(t.asInt64(1, QStringLiteral("GRANDE")), 7); // an int stored in a 64-bit field
    EXPECT_DOUBLE_EQ(t.asDouble(1, QStringLiteral("VALORE")), 1.0);
    // Numbers turn into text with a decimal comma: 2.5 reads "2,5".
    EXPECT_EQ(t.asText(0, QStringLiteral("VALORE")), QStringLiteral("2,5"));
    EXPECT_EQ(t.asDateTime(1, QStringLiteral("QUANDO")), TDateTime::fromDateTime(2024, 1, 2, 8, 30));
    // A time of midnight is left out of the text. Row 0 was made from a date alone and shows only
    // the day, row 1 has 08:30 and shows both.
    EXPECT_EQ(t.asText(0, QStringLiteral("QUANDO")), QStringLiteral("02/01/2024"));
    EXPECT_EQ(t.asText(1, QStringLiteral("QUANDO")), QStringLiteral("02/01/2024 08:30"));
    EXPECT_TRUE(t.asBool(0, QStringLiteral("ATTIVO")));
    EXPECT_EQ(t.asText(1, QStringLiteral("ATTIVO")), QStringLiteral("No"));
    EXPECT_EQ(t.asBytes(0, QStringLiteral("FOTO")), QByteArray("png"));
    // Fields not given are null and read as empty values.
    EXPECT_TRUE(t.isNull(2, 3));
    EXPECT_EQ(t.asText(2, QStringLiteral("NOME")), QString());
    EXPECT_EQ(t.asInt(2, QStringLiteral("GRANDE")), 0);
    EXPECT_TRUE(t.asDateTime(2, QStringLiteral("QUANDO")).isZero());
    EXPECT_THROW(t.value(0, QStringLiteral("ASSENTE")), std::out_of_range);
}

TEST(MemTable, valuesOfTheWrongTypeAndLateFieldsAreRefused)
{
    MemTable t = sample();
    // Nothing is converted between text and numbers, even when the text holds digits.
    EXPECT_THROW(t.setValue(0, QStringLiteral("ID"), QStringLiteral("3")), std::invalid_argument);
    EXPECT_THROW(t.setValue(0, QStringLiteral("NOME"), 3), std::invalid_argument);
    // A fraction is refused by an integer field instead of being cut to 2.
    EXPECT_THROW(t.setValue(0, QStringLiteral("ID"), 2.5), std::invalid_argument);
    // The table has rows 0 to 2, so row 5 does not exist; setValue does not add rows.
    EXPECT_THROW(t.setValue(5, 0, 1), std::out_of_range);
    // Fields can be added only while the table has no rows, as these three would lack a value for
    // the new one.
    EXPECT_THROW(t.addField(QStringLiteral("ALTRO"), MemTable::Type::Int), std::logic_error);
    // Eight values for seven fields. Too few values are allowed and leave nulls, too many are
    // refused.
    EXPECT_THROW(t.append({1, 2, 3, QString(), TDateTime(), true, QByteArray(), 8}), std::invalid_argument);
    t.setValue(2, QStringLiteral("VALORE"), int64_t(4)); // a whole number into a double field
    EXPECT_DOUBLE_EQ(t.asDouble(2, QStringLiteral("VALORE")), 4.0);
    t.setValue(0, QStringLiteral("NOME"), FieldValue()); // back to null
    EXPECT_TRUE(t.isNull(0, 3));
    MemTable other(QStringLiteral("x"));
    other.addField(QStringLiteral("A"), MemTable::Type::Int);
    // "a" clashes with "A", in keeping with the lookup that ignores letter case.
    EXPECT_THROW(other.addField(QStringLiteral("a"), MemTable::Type::Text), std::invalid_argument);
}

TEST(MemTable, sortIsStableOverSeveralKeysWithNullsFirst)
{
    MemTable t(QStringLiteral("mt"), {{QStringLiteral("GRUPPO"), MemTable::Type::Text},
                                      {QStringLiteral("ORA"), MemTable::Type::DateTime},
                                      {QStringLiteral("N"), MemTable::Type::Int}});
    const TDateTime d = TDateTime::fromDate(2024, 3, 1);
    t.append({QStringLiteral("b"), d.addSecs(60), 1});
    t.append({QStringLiteral("a"), d.addSecs(120), 2});
    t.append({QStringLiteral("b"), d, 3});
    t.append({QStringLiteral("a"), d.addSecs(120), 4});
    t.append({FieldValue(), d, 5});
    // The null group comes first (5). In group "a" rows 2 and 4 have the same time and keep the
    // order in which they were appended. In group "b" row 3 at d precedes row 1, which is 60
    // seconds later. That gives 5, 2, 4, 3, 1.
    t.sortBy({QStringLiteral("GRUPPO"), QStringLiteral("ORA")});
    std::vector<int> order;
    for (int r = 0; r < t.rowCount(); ++r)
        order.push_back(t.asInt(r, QStringLiteral("N")));
    EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 3, 1}));
    // The true in a sort key means descending, so N runs from 5 down to 1.
    t.sort({{QStringLiteral("N"), true}});
    EXPECT_EQ(t.asInt(0, 2), 5);
    EXPECT_EQ(t.asText(0, 0), QString());
    EXPECT_EQ(t.asInt(4, 2), 1);
    EXPECT_EQ(t.asText(4, 0), QStringLiteral("b")); // whole rows move together
    // Clearing removes the rows but keeps the three fields, so the table can be filled again at
    // once, also with a short row.
    t.clear();
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.fieldCount(), 3);
    t.append({QStringLiteral("c")});
    EXPECT_EQ(t.rowCount(), 1);
}

TEST(MemTable, removingARowMovesTheRowsAfterItUpWhole)
{
    MemTable t(QStringLiteral("mt"), {{QStringLiteral("TARGA"), MemTable::Type::Text}, {QStringLiteral("N"), MemTable::Type::Int}});
    for (int n = 1; n <= 3; ++n)
        t.append({QStringLiteral("AB%1").arg(n), n});
    // Of AB1, AB2 and AB3 the middle one goes. Text and number of the new row 1 are both checked,
    // because a shift that moved only some of the cells would pair AB3 with 2.
    t.removeRow(1);
    t.removeRow(7); // out of range: nothing
    t.removeRow(-1);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.asText(1, 0), QStringLiteral("AB3"));
    EXPECT_EQ(t.asInt(1, 1), 3);
    t.removeRow(0);
    // After the first call the remaining row has become row 0, so the same index removes it too.
    t.removeRow(0);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.fieldCount(), 2);
}

} // namespace
