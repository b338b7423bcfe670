#pragma once
// What a PDF file holds, read with poppler's tools: page count and size, the
// words with their boxes, and pages as pictures.
#include <QImage>
#include <QString>
#include <vector>

namespace pdf_probe {
struct TInfo {
    int Pages = 0;
    double WidthPt = 0, HeightPt = 0;  // first page
    QString Title, Author, Creator;    // the document information, as pdfinfo reads it
};
struct TWord {
    int Page = 0;  // from 1
    QString Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;  // points from the top left corner
};
// A font of the file as pdffonts lists it: name ("ABCDEF+LiberationSans-Bold"
// for an embedded subset), type and whether the file holds it.
struct TFont {
    QString Name, Type;
    bool Embedded = false;
};
constexpr double kPtPerMm = 72.0 / 25.4;

TInfo Info(const QString& aPdf);
std::vector<TWord> Words(const QString& aPdf);
std::vector<TFont> Fonts(const QString& aPdf);
// The words of a page whose text is aText, in reading order.
std::vector<TWord> Find(const std::vector<TWord>& aWords, const QString& aText, int aPage = 0);
QImage PageImage(const QString& aPdf, int aPage, int aDpi);
// Whether the picture holds clearly red pixels inside a rectangle (pixels).
bool HasRed(const QImage& aImage, const QRect& aRect);
bool HasDark(const QImage& aImage, const QRect& aRect);
// A word's box in pixels of a page picture made at aDpi.
QRect PixelBox(const TWord& aWord, int aDpi);
}  // namespace pdf_probe
