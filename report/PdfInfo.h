#pragma once
// The document information of a PDF the renderer writes: title, author and
// creator, as a reader's document properties (and pdfinfo) show them.
#include <QByteArray>
#include <QString>

struct TPdfInfo {
    QString Title;
    QString Author;
    QString Creator;
};

namespace PdfInfo {
// "Veltra" and the installation's version, the creator of every PDF we write.
QString CreatorName();
// aPdf, a complete file as QPdfWriter writes it, with an incremental update
// appended whose information dictionary carries all three entries (the
// writer of this Qt version cannot set an author). The original bytes stay
// as they are; a file without a readable trailer is returned unchanged.
QByteArray WithInfo(const QByteArray& aPdf, const TPdfInfo& aInfo);
}  // namespace PdfInfo
