#include "ReportRenderer.h"

#include "DrawLine.h"
#include "DrawShape.h"
#include "Exceptions.h"
#include "PdfInfo.h"
#include "ReportUnits.h"
#include "SafeFile.h"
#include "myDrawCheckBox.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

namespace ReportRenderer {
namespace {
// Fonts are made once per page and look: a report draws thousands of texts in a few fonts.
class TFontCache {
public:
    const QFont& get(const TReportFont& f, QPaintDevice* device) {
        const QString key = QStringList{f.Family, QString::number(f.Size), QString::number(f.Bold), QString::number(f.Italic)}.join(QLatin1Char('|'));
        auto it = FFonts.find(key);
        if (it == FFonts.end()) it = FFonts.insert(key, QFont(ReportUnits::ToQFont(f), device));
        return it.value();
    }

private:
    QHash<QString, QFont> FFonts;
};

void drawText(QPainter& p, const TDrawText& t, double s, TFontCache& fonts) {
    if (t.Text.isEmpty()) return;
    p.setFont(fonts.get(t.Font, p.device()));
    p.setPen(t.Color);
    const QRectF r(t.Rect.left() * s, t.Rect.top() * s, t.Rect.width() * s, t.Rect.height() * s);
    const int flags = int(t.Alignment | Qt::AlignTop) | (t.WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    if (t.WordWrap) {
        // Broken into lines as the layout measured them, shaped once for breaking and drawing.
        QTextLayout layout(ReportUnits::WrappedText(t.Text), p.font(), p.device());
        layout.setCacheEnabled(true);
        QTextOption option(t.Alignment & Qt::AlignHorizontal_Mask);
        layout.setTextOption(option);
        // Lines below the sheet (a band taller than a page) are not laid out: nobody would see them.
        const QRectF sheet = p.worldTransform().inverted().mapRect(QRectF(p.window()));
        const double height = ReportUnits::BreakLines(layout, r.width(), qMax(0.0, sheet.bottom() - r.top()));
        // A word wider than its element, or more lines than room, stays inside the element.
        const bool clip = height > r.height() + 0.5 || layout.maximumWidth() > r.width() + 0.5;
        if (clip) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
        }
        layout.draw(&p, r.topLeft());
        if (clip) p.restore();
        return;
    }
    if (t.ShrinkToFit) {
        // The largest size down to half the font's that fits, found by halving the interval.
        QFont font = p.font();
        const double size = font.pointSizeF();
        auto fits = [&](double f) {
            font.setPointSizeF(size * f);
            return QFontMetricsF(font, p.device()).horizontalAdvance(t.Text) <= r.width();
        };
        if (!fits(1)) {
            double low = 0.5, high = 1;  // low fits unless nothing does, high does not
            if (fits(low))
                while (high - low > 0.01) {
                    const double mid = (low + high) / 2;
                    (fits(mid) ? low : high) = mid;
                }
            font.setPointSizeF(size * low);
            p.setFont(font);
        }
    }
    p.drawText(r, flags, FittingPrefix(t.Text, p.font(), p.device(), r.width()));
}

}  // namespace

QString FittingPrefix(const QString& aText, const QFont& aFont, QPaintDevice* aDevice, double aWidth) {
    if (QFontMetricsF(aFont, aDevice).horizontalAdvance(aText) <= aWidth) return aText;
    // One layout of the whole line, then the cursor position at the width: the
    // cost grows with the text, not with the text times the characters cut.
    // Line breaks count as spaces, as on the one line drawn.
    QString oneLine = aText;
    for (QChar& c : oneLine)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    QTextLayout layout(oneLine, aFont, aDevice);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(int(oneLine.size()));
    layout.endLayout();
    int end = line.xToCursor(aWidth, QTextLine::CursorBetweenCharacters);
    while (end > 0 && line.cursorToX(end) > aWidth) end = layout.previousCursorPosition(end);
    // A line too long for its element loses whole characters at its end, not half a glyph; the first stays.
    if (end <= 0) end = layout.nextCursorPosition(0);
    return aText.left(end);
}

namespace {
void drawCheckBox(QPainter& p, const TmyDrawCheckBox& b, double s) {
    const double side = qMin(qMin(b.Rect.width(), b.Rect.height()), 4.0) * s;
    const QRectF box(b.Rect.left() * s, b.Rect.top() * s, side, side);
    p.setPen(QPen(b.Color, 0.2 * s));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (b.Checked) {
        const QRectF in = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
    }
}
}  // namespace

QPageLayout PageLayout(const TReportDocument& aDoc) {
    const QPageSize size(aDoc.PaperSize, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, aDoc.Orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void DrawPage(QPainter& p, const TReportPage& aPage, bool aCheckBoxesAsText) {
    const double s = p.device()->logicalDpiX() / ReportUnits::kMmPerInch;
    TFontCache fonts;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const auto& c : aPage.Commands) {
        if (const auto* box = dynamic_cast<const TmyDrawCheckBox*>(c.get())) {
            if (aCheckBoxesAsText) drawText(p, *box->AsTextCommand(), s, fonts);
            else drawCheckBox(p, *box, s);
        } else if (const auto* t = dynamic_cast<const TDrawText*>(c.get())) {
            drawText(p, *t, s, fonts);
        } else if (const auto* l = dynamic_cast<const TDrawLine*>(c.get())) {
            p.setPen(QPen(l->Color, l->PenWidth * s, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(l->Rect.left() * s, l->Rect.top() * s), QPointF(l->Rect.right() * s, l->Rect.bottom() * s));
        } else if (const auto* f = dynamic_cast<const TDrawShape*>(c.get())) {
            p.setPen(QPen(f->Color, f->PenWidth * s));
            p.setBrush(f->Fill.isValid() ? QBrush(f->Fill) : QBrush(Qt::NoBrush));
            p.drawRect(QRectF(f->Rect.left() * s, f->Rect.top() * s, f->Rect.width() * s, f->Rect.height() * s));
        }
    }
}

void Render(const TReportDocument& aDoc, QPagedPaintDevice& aDevice) {
    aDevice.setPageLayout(PageLayout(aDoc));
    QPainter p;
    if (!p.begin(&aDevice)) throw EInOutError(QStringLiteral("Das Ausgabegerät des Berichts kann nicht geöffnet werden."));
    for (size_t i = 0; i < aDoc.Pages.size(); ++i) {
        if (i > 0) aDevice.newPage();
        DrawPage(p, aDoc.Pages[i]);
    }
    p.end();
}

void WritePdf(const TReportDocument& aDoc, const QString& aFileName) {
    SafeFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly)) throw EInOutError(file.errorString());
    const TPdfInfo info{aDoc.Title, aDoc.Author, PdfInfo::CreatorName()};
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(info.Title);
        writer.setCreator(info.Creator);
        Render(aDoc, writer);
    }
    if (file.write(PdfInfo::WithInfo(pdf, info)) < 0 || !file.commit()) throw EInOutError(file.errorString());
}

QImage PageImage(const TReportDocument& aDoc, int aPage, double aDpi) {
    const TReportPage& page = aDoc.Pages.at(size_t(aPage));
    const double s = aDpi / ReportUnits::kMmPerInch;
    QImage image(qMax(1, qRound(page.Size.width() * s)), qMax(1, qRound(page.Size.height() * s)), QImage::Format_RGB32);
    const int dpm = qRound(aDpi / ReportUnits::kMmPerInch * 1000);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawPage(p, page);
    return image;
}
}  // namespace ReportRenderer
