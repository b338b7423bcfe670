/*
 * Runs poppler's command-line tools on a PDF file and turns their output into values the report
 * tests can check. pdfinfo gives the page count, page size and document information, pdftotext
 * -bbox gives each word with its box, pdffonts gives the font table, and pdftoppm gives one page
 * as a PNG picture. Each reader goes through run, which throws with the tool's error output when
 * it fails, so a test stops at the first file it cannot read. PixelBox turns a word's box in
 * points into pixels of a page picture made at the same dpi. HasRed and HasDark then scan that
 * rectangle for coloured pixels.
 */
#include "PdfProbe.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <stdexcept>

namespace pdf_probe {
namespace {
// Starts the program and waits up to 60 seconds. A timeout, a failed start (waitForFinished then
// returns false) or a non-zero exit code throws std::runtime_error carrying the tool's standard
// error; otherwise the whole standard output is returned.
QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError())).toStdString());
    return p.readAllStandardOutput();
}
}  // namespace

// Reads pdfinfo's text output with regular expressions; any value pdfinfo does not print keeps the
// TInfo default, 0 or an empty string.
TInfo Info(const QString& aPdf) {
    const QString text = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {aPdf}));
    TInfo info;
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    if (pages.hasMatch()) info.Pages = pages.captured(1).toInt();
    // Matches "Name:" only at the start of a line (multiline option), so a key never matches
    // inside another line; the value is the rest of that line, trimmed.
    auto field = [&text](const char* name) {
        const auto m = QRegularExpression(QStringLiteral("^%1:[ \\t]*(.*)$").arg(QLatin1String(name)), QRegularExpression::MultilineOption)
                           .match(text);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    };
    info.Title = field("Title");
    info.Author = field("Author");
    info.Creator = field("Creator");
    // pdfinfo prints sizes such as "612 x 792 pts"; the two numbers become width and height in
    // points.
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    if (size.hasMatch()) {
        info.WidthPt = size.captured(1).toDouble();
        info.HeightPt = size.captured(2).toDouble();
    }
    return info;
}

// pdftotext -bbox writes XHTML to standard output ("-"), with one page element per page and one
// word element per word carrying xMin, yMin, xMax and yMax in points. Pages are numbered by
// counting page start elements, so the first page is 1.
std::vector<TWord> Words(const QString& aPdf) {
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), aPdf, QStringLiteral("-")}));
    std::vector<TWord> words;
    int page = 0;
    while (!xml.atEnd()) {
        // Only start elements matter; text, end elements and everything else are skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("page")) ++page;
        if (xml.name() != QLatin1String("word")) continue;
        TWord w;
        w.Page = page;
        const auto a = xml.attributes();
        w.XMin = a.value(QLatin1String("xMin")).toDouble();
        w.YMin = a.value(QLatin1String("yMin")).toDouble();
        w.XMax = a.value(QLatin1String("xMax")).toDouble();
        w.YMax = a.value(QLatin1String("yMax")).toDouble();
        // readElementText consumes the word up to its end element, so the loop goes on after it.
        w.Text = xml.readElementText();
        words.push_back(w);
    }
    return words;
}

std::vector<TFont> Fonts(const QString& aPdf) {
    // A table whose second line of dashes gives the columns: name, type, encoding, emb, sub, uni, object.
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdffonts"), {aPdf})).split(QLatin1Char('\n'));
    std::vector<TFont> fonts;
    if (lines.size() < 2) return fonts;
    // Each run of dashes in the second line is one column: for "---- ---" the columns are (0, 4)
    // and (5, 3). The cell of a later line is the substring at that start and length, trimmed.
    std::vector<std::pair<qsizetype, qsizetype>> columns;  // start, length
    for (qsizetype i = 0; i < lines[1].size();) {
        const qsizetype end = lines[1].indexOf(QLatin1Char(' '), i);
        const qsizetype stop = end < 0 ? lines[1].size() : end;
        columns.emplace_back(i, stop - i);
        i = stop + 1;
    }
    // With fewer than four columns there is no emb column to read, so no font is returned.
    if (columns.size() < 4) return fonts;
    for (qsizetype l = 2; l < lines.size(); ++l) {
        if (lines[l].trimmed().isEmpty()) continue;
        auto cell = [&](size_t c) { return lines[l].mid(columns[c].first, columns[c].second).trimmed(); };
        // Column 3 is emb, so Embedded is true only for the literal "yes".
        fonts.push_back({cell(0), cell(1), cell(3) == QLatin1String("yes")});
    }
    return fonts;
}

// Keeps the matches in the order of aWords. aPage 0 matches every page, and aText must equal the
// whole word.
std::vector<TWord> Find(const std::vector<TWord>& aWords, const QString& aText, int aPage) {
    std::vector<TWord> found;
    for (const TWord& w : aWords)
        if (w.Text == aText && (aPage == 0 || w.Page == aPage)) found.push_back(w);
    return found;
}

// Renders one page (first and last page are both aPage) at aDpi into a PNG inside a temporary
// directory. The picture is loaded before dir goes out of scope and removes the directory.
QImage PageImage(const QString& aPdf, int aPage, int aDpi) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("seite"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(aDpi), QStringLiteral("-f"),
                                     QString::number(aPage), QStringLiteral("-l"), QString::number(aPage),
                                     QStringLiteral("-singlefile"), aPdf, base});
    return QImage(base + QStringLiteral(".png"));
}

// Scans the rectangle clipped to the picture, right and bottom edges included, and stops at the
// first pixel with red above 150 and green and blue below 100; a rectangle wholly outside the
// picture gives false.
bool HasRed(const QImage& img, const QRect& r) {
    for (int y = qMax(0, r.top()); y <= qMin(img.height() - 1, r.bottom()); ++y)
        for (int x = qMax(0, r.left()); x <= qMin(img.width() - 1, r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return true;
        }
    return false;
}

// Same scan as HasRed, looking for a pixel with all three channels below 90.
bool HasDark(const QImage& img, const QRect& r) {
    for (int y = qMax(0, r.top()); y <= qMin(img.height() - 1, r.bottom()); ++y)
        for (int x = qMax(0, r.left()); x <= qMin(img.width() - 1, r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) return true;
        }
    return false;
}

QRect PixelBox(const TWord& w, int aDpi) {
    // A point is 1/72 inch, so at 300 dpi the scale is 300/72 ≈ 4.17 and a word from 72 to 144 pt
    // spans pixels 300 to 600. The int casts truncate toward zero.
    const double s = aDpi / 72.0;
    return QRect(QPoint(int(w.XMin * s), int(w.YMin * s)), QPoint(int(w.XMax * s), int(w.YMax * s)));
}
}  // namespace pdf_probe
