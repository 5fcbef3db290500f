// `cronarca-icon FOLDER`: the program's icon, drawn once here and written both as SVG and as
// PNG pictures in the sizes the desktops use (FOLDER/hicolor/scalable/apps/cronarca.svg,
// FOLDER/hicolor/NxN/apps/cronarca.png), so that the two can never differ.
//
// A chart disc of a day: 24 hour marks and the ring of the day's activities in the colours of
// the activity chart (rest blue, work yellow, availability green, driving red), on a rounded
// square.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// main() hands one list of shapes to svg(), which writes it as markup, and to png(), which paints
// it once for each pixel size. Both go through the list in order, so a later shape covers an
// earlier one. Coordinates are in a square of 256 units with y growing downwards, and png() alone
// scales them. A new kind of shape needs a case in both, or the two pictures would differ.
constexpr double Side = 256; // the drawing's own units
constexpr double Cx = 128, Cy = 128;

// Filled by position in braces, so the order of the fields matters: a Line must give all of a to d
// before its width.
struct Shape {
    enum Kind { RoundRect, Disc, Sector, Line } kind;
    QColor color;
    double a = 0, b = 0, c = 0, d = 0; // RoundRect: margin, radius; Disc: radius; Sector: r0, r1,
                                       // from, span (degrees clockwise from 12 o'clock);
                                       // Line: x1, y1, x2, y2
    double width = 0;                  // Line
};

// The cosine is subtracted because y grows downwards, which puts 0 degrees at the top and runs
// clockwise: polar(100, 90) is (228, 128), at 3 o'clock.
QPointF polar(double r, double degrees)
{
    const double t = degrees * M_PI / 180;
    return {Cx + r * std::sin(t), Cy - r * std::cos(t)};
}

std::vector<Shape> drawing()
{
    std::vector<Shape> s;
    s.push_back({Shape::RoundRect, QColor(0x1f, 0x4e, 0x79), 8, 44});
    s.push_back({Shape::Disc, QColor(0xf7, 0xf7, 0xf2), 104});
    // The day: rest until 06:00, work, driving, a break, driving, work, rest.
    struct Span {
        double from, to;
        QColor color;
    };
    const QColor rest(0x3c, 0x78, 0xd8), work(0xf2, 0xc2, 0x30), available(0x3f, 0xa3, 0x4d),
        driving(0xd9, 0x45, 0x3d);
    // Each span starts where the one before ends, from 0 to 24; a gap would let the pale disc show
    // through the ring. An hour is 15 degrees, so driving from 6.75 to 11 starts at 101.25 and
    // covers 63.75.
    const Span day[] = {{0, 6, rest},       {6, 6.75, work},    {6.75, 11, driving}, {11, 11.75, available},
                        {11.75, 16, driving}, {16, 17.5, work}, {17.5, 24, rest}};
    for (const Span &p : day)
        s.push_back({Shape::Sector, p.color, 58, 88, p.from * 15, (p.to - p.from) * 15});
    const QColor marks(0x33, 0x33, 0x33);
    for (int h = 0; h < 24; ++h) {
        const bool major = h % 6 == 0;
        // Marks at 0, 6, 12 and 18 hours start further in. All end at radius 100, so even the
        // widest round cap (3 units) stays inside the disc of 104.
        const QPointF p = polar(major ? 90 : 93, h * 15), q = polar(100, h * 15);
        s.push_back({Shape::Line, marks, p.x(), p.y(), q.x(), q.y(), major ? 6.0 : 3.0});
    }
    s.push_back({Shape::Disc, QColor(0x1f, 0x4e, 0x79), 14});
    return s;
}

// The two fixed decimals protect the zeros of whole numbers: "100.00" becomes "100" and "44.50"
// becomes "44.5".
QString num(double v) { return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))); }

QString svg(const std::vector<Shape> &shapes)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
    for (const Shape &s : shapes) {
        const QString color = s.color.name();
        switch (s.kind) {
        case Shape::RoundRect:
            out += QStringLiteral("  <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" fill=\"%4\"/>\n")
                       .arg(num(s.a), num(Side - 2 * s.a), num(s.b), color);
            break;
        case Shape::Disc:
            out += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n").arg(num(Cx), num(Cy), num(s.a), color);
            break;
        case Shape::Sector: {
            const QPointF o0 = polar(s.b, s.c), o1 = polar(s.b, s.c + s.d), i1 = polar(s.a, s.c + s.d), i0 = polar(s.a, s.c);
            // Tells SVG to take the longer way round for more than half a circle. The longest span
            // drawn now is 97.5 degrees, which gives 0.
            const int large = s.d > 180 ? 1 : 0;
            // Outer arc clockwise, a line inwards, inner arc back the other way. Each arg() call
            // fills the lowest numbers still open, so the order of the calls must follow the
            // numbering.
            out += QStringLiteral("  <path d=\"M%1 %2A%3 %3 0 %4 1 %5 %6L%7 %8A%9 %9 0 %4 0 %10 %11Z\" fill=\"%12\"/>\n")
                       .arg(num(o0.x()), num(o0.y()), num(s.b))
                       .arg(large)
                       .arg(num(o1.x()), num(o1.y()), num(i1.x()), num(i1.y()), num(s.a))
                       .arg(num(i0.x()), num(i0.y()), color);
            break;
        }
        case Shape::Line:
            out += QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\" stroke-linecap=\"round\"/>\n")
                       .arg(num(s.a), num(s.b), num(s.c), num(s.d), color, num(s.width));
            break;
        }
    }
    return out + QStringLiteral("</svg>\n");
}

QImage png(const std::vector<Shape> &shapes, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the corners outside the rounded square must be clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / Side, size / Side);
    for (const Shape &s : shapes) {
        switch (s.kind) {
        case Shape::RoundRect:
            p.setPen(Qt::NoPen);
            p.setBrush(s.color);
            p.drawRoundedRect(QRectF(s.a, s.a, Side - 2 * s.a, Side - 2 * s.a), s.b, s.b);
            break;
        case Shape::Disc:
            // The hub is drawn after the hour marks, whose pen would otherwise outline it.
            p.setPen(Qt::NoPen);
            p.setBrush(s.color);
            p.drawEllipse(QPointF(Cx, Cy), s.a, s.a);
            break;
        case Shape::Sector: {
            // Qt's angles run counter-clockwise from 3 o'clock.
            QPainterPath path;
            const QRectF outer(Cx - s.b, Cy - s.b, 2 * s.b, 2 * s.b), inner(Cx - s.a, Cy - s.a, 2 * s.a, 2 * s.a);
            // 90 minus the clockwise angle gives Qt's angle: 06:00, at 90 degrees, becomes 0. A
            // negative sweep runs clockwise.
            path.arcMoveTo(outer, 90 - s.c);
            path.arcTo(outer, 90 - s.c, -s.d);
            // arcTo first draws a line from the current point to the start of the inner arc, which
            // makes the sector's side.
            path.arcTo(inner, 90 - s.c - s.d, s.d);
            path.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(s.color);
            p.drawPath(path);
            break;
        }
        case Shape::Line:
            // The width is scaled with the drawing: 6 units are 0.375 pixels at size 16.
            p.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s.a, s.b), QPointF(s.c, s.d));
            break;
        }
    }
    p.end();
    return image;
}

bool write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: cronarca-icon FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    const std::vector<Shape> shapes = drawing();
    bool ok = write(folder + QStringLiteral("scalable/apps/cronarca.svg"), svg(shapes).toUtf8());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = folder + QStringLiteral("%1x%1/apps/cronarca.png").arg(size);
        // QImage::save does not create missing folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // png() comes before ok, so the other sizes are still tried after a failure.
        ok = png(shapes, size).save(path, "PNG") && ok;
    }
    if (!ok)
        std::fprintf(stderr, "cronarca-icon: cannot write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
