// Draws the glyphs of the plan navigator's buttons and writes them as PNG files
// (wpl_first.png … wpl_refresh.png) into horavia/images/. Each picture holds two
// glyphs side by side: enabled on the left, disabled (grey, embossed) on the right.
// Run through make_artwork.sh; the PNGs are committed, so the build needs nothing of this.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {
constexpr int kGlyph = 12;  // one glyph is kGlyph × kGlyph pixels
const QColor kInk(0x1F, 0x2A, 0x3A);
const QColor kGrey(0x9A, 0x9A, 0x9A);

using Shape = std::function<void(QPainter&, const QColor&)>;

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

void fill(QPainter& p, const QPainterPath& path, const QColor& c) { p.fillPath(path, c); }

void stroke(QPainter& p, const QPainterPath& path, const QColor& c) {
    QPen pen(c, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.strokePath(path, pen);
}

// The disabled glyph is the shape in grey over a white copy one pixel down and right.
QImage glyphPair(const Shape& shape) {
    QImage img(2 * kGlyph, kGlyph, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    shape(p, kInk);
    p.translate(kGlyph + 1, 1);
    shape(p, Qt::white);
    p.translate(-1, -1);
    shape(p, kGrey);
    return img;
}

void first(QPainter& p, const QColor& c) {
    fill(p, polygon({{2, 2}, {4, 2}, {4, 10}, {2, 10}}), c);
    fill(p, polygon({{10, 2}, {10, 10}, {5, 6}}), c);
}
void prior(QPainter& p, const QColor& c) { fill(p, polygon({{8.5, 2}, {8.5, 10}, {3.5, 6}}), c); }
void next(QPainter& p, const QColor& c) { fill(p, polygon({{3.5, 2}, {3.5, 10}, {8.5, 6}}), c); }
void last(QPainter& p, const QColor& c) {
    fill(p, polygon({{2, 2}, {2, 10}, {7, 6}}), c);
    fill(p, polygon({{8, 2}, {10, 2}, {10, 10}, {8, 10}}), c);
}
void plus(QPainter& p, const QColor& c) {
    fill(p, polygon({{5, 2}, {7, 2}, {7, 10}, {5, 10}}), c);
    fill(p, polygon({{2, 5}, {10, 5}, {10, 7}, {2, 7}}), c);
}
void minus(QPainter& p, const QColor& c) { fill(p, polygon({{2, 5}, {10, 5}, {10, 7}, {2, 7}}), c); }
void edit(QPainter& p, const QColor& c) { fill(p, polygon({{2, 8.5}, {10, 8.5}, {6, 3}}), c); }
void post(QPainter& p, const QColor& c) {
    QPainterPath tick;
    tick.moveTo(2.5, 6);
    tick.lineTo(5, 8.5);
    tick.lineTo(9.5, 3);
    stroke(p, tick, c);
}
void cancel(QPainter& p, const QColor& c) {
    QPainterPath cross;
    cross.moveTo(3, 3);
    cross.lineTo(9, 9);
    cross.moveTo(9, 3);
    cross.lineTo(3, 9);
    stroke(p, cross, c);
}
void refresh(QPainter& p, const QColor& c) {
    QPainterPath arc;
    arc.arcMoveTo(QRectF(2.5, 2.5, 7, 7), 60);
    arc.arcTo(QRectF(2.5, 2.5, 7, 7), 60, 270);
    QPen pen(c, 1.6, Qt::SolidLine, Qt::FlatCap);
    p.strokePath(arc, pen);
    fill(p, polygon({{6.5, 0.5}, {10.5, 2.5}, {7, 5.5}}), c);
}
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("horavia/images");
    QDir().mkpath(out);
    const std::pair<const char*, Shape> glyphs[] = {
        {"first", first},   {"prior", prior}, {"next", next}, {"last", last},     {"insert", plus},
        {"delete", minus}, {"edit", edit},   {"post", post}, {"cancel", cancel}, {"refresh", refresh},
    };
    bool ok = true;
    for (const auto& [name, shape] : glyphs)
        ok = glyphPair(shape).save(out + QStringLiteral("/wpl_") + QLatin1String(name) + QStringLiteral(".png")) && ok;
    return ok ? 0 : 1;
}
