#include "PdfInfo.h"

#include <QDateTime>
#include <QRegularExpression>

namespace PdfInfo {

QString CreatorName() { return QStringLiteral("Veltra " VELTRA_PRODUCT_VERSION); }

namespace {
// A PDF text string in UTF-16BE with its byte-order mark, as hex: any character, no escaping.
QByteArray pdfText(const QString& s) {
    QByteArray utf16;
    utf16.append(char(0xFE)).append(char(0xFF));
    for (QChar c : s) utf16.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return '<' + utf16.toHex().toUpper() + '>';
}
}  // namespace

QByteArray WithInfo(const QByteArray& aPdf, const TPdfInfo& aInfo) {
    // The last trailer names the size of the object table, the catalogue and
    // the information dictionary; startxref behind it the table's offset.
    const qsizetype trailerAt = aPdf.lastIndexOf("trailer");
    if (trailerAt < 0) return aPdf;
    const QString tail = QString::fromLatin1(aPdf.mid(trailerAt));
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+)\\s+R"));
    static const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression xrefRe(QStringLiteral("startxref\\s+(\\d+)"));
    const auto size = sizeRe.match(tail), root = rootRe.match(tail), info = infoRe.match(tail), xref = xrefRe.match(tail);
    if (!size.hasMatch() || !root.hasMatch() || !xref.hasMatch()) return aPdf;

    // The information dictionary is replaced under its own number, so a
    // reader finds one; without one a new object is added.
    const int newSize = size.captured(1).toInt();
    const int infoObject = info.hasMatch() ? info.captured(1).toInt() : newSize;
    const int size2 = info.hasMatch() ? newSize : newSize + 1;
    const int generation = info.hasMatch() ? info.captured(2).toInt() : 0;

    QByteArray out = aPdf;
    if (!out.endsWith('\n')) out += '\n';
    const qsizetype objectAt = out.size();
    out += QByteArray::number(infoObject) + ' ' + QByteArray::number(generation) + " obj\n<<\n/Title " +
           pdfText(aInfo.Title) + "\n/Author " + pdfText(aInfo.Author) + "\n/Creator " + pdfText(aInfo.Creator) +
           "\n/Producer " + pdfText(QStringLiteral("Qt " QT_VERSION_STR)) + "\n/CreationDate (D:" +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)\n>>\nendobj\n";
    const qsizetype tableAt = out.size();
    out += "xref\n" + QByteArray::number(infoObject) + " 1\n" +
           QByteArray::number(objectAt).rightJustified(10, '0') + ' ' +
           QByteArray::number(generation).rightJustified(5, '0') + " n\r\n";
    out += "trailer\n<<\n/Size " + QByteArray::number(size2) + "\n/Root " + root.captured(1).toLatin1() + " R\n/Info " +
           QByteArray::number(infoObject) + ' ' + QByteArray::number(generation) + " R\n/Prev " +
           xref.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(tableAt) + "\n%%EOF\n";
    return out;
}

}  // namespace PdfInfo
