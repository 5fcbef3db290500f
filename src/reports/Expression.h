#pragma once
// The expressions of report templates: what stands between square brackets in a text.
//
//   Dataset."Field"        a field of the current row of a dataset
//   NAME                   a report variable, a company variable or PAGE / PAGES / LINE
//   'text', 12, 3.5        literals
//   HM(x), SUM(...), ...   functions, matched without regard to case
//   a + b, a - b, a * b, a / b, a = b, a <> b, a < b, a <= b, a > b, a >= b, (a)
//
// "+" adds numbers and joins anything else as text; whole numbers that would overflow are
// computed as decimals instead. Expressions are parsed once when the template is loaded and
// evaluated for every row. They nest at most MaxExpressionDepth levels (brackets, signs,
// operators, calls): a deeper one is refused when parsed, since evaluating it would recurse
// as deep.

#include "core/MemTable.h"

#include <QString>
#include <memory>
#include <vector>

constexpr int MaxExpressionDepth = 200;

struct Expr {
    enum class Kind { Literal, Field, Variable, Call, Negate, Binary };
    Kind kind = Kind::Literal;
    FieldValue literal;
    QString dataset; // Field
    QString name;    // Field, Variable, Call (upper case for calls and variables)
    QString op;      // Binary
    std::vector<std::unique_ptr<Expr>> args;
    int aggregate = -1; // Call to SUM/COUNT/MIN/MAX/AVG: index in the template's aggregate list
    int height = 1;     // levels of the tree from this node down
};
using ExprPtr = std::unique_ptr<Expr>;

class ExprContext {
public:
    virtual ~ExprContext() = default;
    virtual FieldValue field(const QString &dataset, const QString &name) = 0;
    virtual FieldValue variable(const QString &name) = 0;
    virtual FieldValue call(const QString &name, const std::vector<FieldValue> &args) = 0;
    virtual FieldValue aggregate(int index) = 0;
};

// Throws ExprError with the position of the fault in the text.
struct ExprError {
    QString message;
    int position = 0;
};
ExprPtr parseExpression(const QString &text);

FieldValue evaluate(const Expr &e, ExprContext &ctx);
// Whether a value holds as a condition (IF, a band's printIf): true, a number other than 0, or
// a text, date or picture that is not empty; null does not hold.
bool fieldValueHolds(const FieldValue &v);

// Calls the visitor on every node, depth first.
template <class F>
void visitExpr(Expr &e, F &&f)
{
    f(e);
    for (auto &a : e.args)
        visitExpr(*a, f);
}

bool isAggregateName(const QString &upperName);

// The formats of texts and of the FORMAT function. Dates: dd, mm, yyyy, yy, hh, nn (minutes),
// ss, anything else kept ("dd/mm/yyyy hh:nn"). Numbers: "0", "0.00", "#,##0.00" (Italian
// separators: "1.234,50"). A value of another kind prints as it is.
QString formatFieldValue(const FieldValue &v, const QString &pattern);

// A number pattern's pieces: the text before the digits, the digits' pattern, the text after
// ("€ #,##0.00" gives "€ ", "#,##0.00", "").
struct NumberPattern {
    QString before, digits, after;
};
NumberPattern splitNumberPattern(const QString &pattern);
