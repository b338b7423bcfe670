/*
 * Checks output paths, writes the conference table as CSV and fills a PDF report's title and
 * author. An output path is refused when it is a directory or the same file as an SQLite database
 * among the connections; otherwise SafeFile's checks decide. CSV export looks for the first
 * character that Windows-1252 cannot hold. KonfCsvBytes throws with its location, and
 * CsvEncodingQuestion turns it into a question offering UTF-8. SaveKonfCsv builds all bytes before
 * opening the file, so an encoding error is raised before the file is touched.
 */
#include "KonfOutput.h"

#include "Codec1252.h"
#include "CsvCell.h"
#include "Database.h"
#include "KonfTable.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "Report.h"
#include "SafeFile.h"
#include "StringList.h"
#include "dmZareduvad.h"

#include <QFileInfo>
#include <QRegularExpression>

QString OutputRefusal(const QString& aOut, const QStringList& aConnectionStrings, bool aOverwrite, bool aTextOutput) {
    if (QFileInfo(aOut).isDir()) return SafeFile::replaceRefusal(aOut);
    for (const QString& conn : aConnectionStrings) {
        TConnectionParams params;
        try {
            params = ParseConnectionString(conn);
        } catch (const EDatabaseError&) {
            continue;  // said when the connection is opened
        }
        // The database comparison is skipped when the output is standard output.
        if (params.Engine == TDbEngine::SQLite && !SafeFile::isStandardOutput(aOut) && SafeFile::sameFile(aOut, params.FileName))
            return QStringLiteral("Die Ausgabedatei %1 ist die Datenbank %2.").arg(aOut, params.FileName);
    }
    return SafeFile::outputRefusal(aOut, aOverwrite, aTextOutput);
}

QString TCsvForeignChar::Message() const {
    // A code point of 0x141 gives "141", padded to "0141"; code points above FFFF keep five or
    // more digits.
    const QString code = QString::number(Character.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("Der Eintrag von %1 in der Spalte %2 enthält das Zeichen \"%3\" (U+%4), das Windows-1252 nicht kennt.")
        .arg(Pupil.isEmpty() ? QStringLiteral("Zeile %1").arg(Row) : Pupil, Column.isEmpty() ? QString::number(Col) : Column,
             Character, code);
}

std::optional<TCsvForeignChar> FirstForeignChar(const TKonfTable& aTable) {
    for (int r = 0; r < aTable.RowCount(); ++r)
        for (int c = 0; c < aTable.ColCount(); ++c) {
            const QString ch = Codec1252::firstForeign(aTable.Text(c, r));
            if (ch.isEmpty()) continue;
            // Rows are scanned before columns. The pupil name comes from column 0 and the column
            // name from row 0, both trimmed.
            return TCsvForeignChar{r, c, r > 0 ? aTable.Text(0, r).trimmed() : QString(), aTable.Text(c, 0).trimmed(), ch};
        }
    return std::nullopt;
}

namespace {
// A whole number followed by a minus is a negative number to a spreadsheet
// ("2-" becomes -2); as a text formula it stays the grade.
QString csvCell(const QString& aText) {
    static const QRegularExpression trailingMinus(QStringLiteral("^[0-9]+-$"));
    // "2-" becomes ="2-"; "-2" and "2-3" do not match and go to SpreadsheetCell.
    if (trailingMinus.match(aText).hasMatch()) return QStringLiteral("=\"%1\"").arg(aText);
    return SpreadsheetCell(aText);
}
}  // namespace

QByteArray KonfCsvBytes(const TKonfTable& aTable, TCsvEncoding aEncoding) {
    // The check runs before any line is built, so a table that Windows-1252 cannot hold throws and
    // yields no bytes.
    if (aEncoding == TCsvEncoding::Windows1252)
        if (const auto foreign = FirstForeignChar(aTable)) throw ECsvEncodingError(*foreign);
    TStringList lines;
    for (int r = 0; r < aTable.RowCount(); ++r) {
        TStringList cells;
        for (int c = 0; c < aTable.ColCount(); ++c) cells.Add(csvCell(aTable.Text(c, r)));
        lines.Add(cells.CommaText());
    }
    if (aEncoding == TCsvEncoding::Windows1252) return lines.SaveToBytes();
    // The three leading bytes are the UTF-8 byte order mark.
    return QByteArray("\xEF\xBB\xBF") + lines.Text().toUtf8();
}

void SaveKonfCsv(const TKonfTable& aTable, const QString& aFileName, TCsvEncoding aEncoding) {
    const QByteArray bytes = KonfCsvBytes(aTable, aEncoding);
    SafeFile f(aFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit()) throw EInOutError(f.errorString());
}

QString CsvEncodingQuestion(const TKonfTable& aTable) {
    const auto foreign = FirstForeignChar(aTable);
    // An empty result means the table fits Windows-1252 and there is nothing to ask.
    if (!foreign) return QString();
    return foreign->Message() +
           QStringLiteral("\n\nSoll die CSV-Datei als UTF-8 gespeichert werden (für aktuelle Tabellenkalkulationen, alle Zeichen "
                          "bleiben erhalten)? Windows-1252 kann diese Datei nicht vollständig aufnehmen.");
}

void SetKonfPdfInfo(TReport& aReport, TKonferenz& aKonf) {
    aReport.Title = QStringLiteral("Zeugniskonferenz %1 %2").arg(aKonf.Klasse(), SchoolYearText(aKonf.Jahr(), aKonf.Abschnitt()));
    const TADOQuery& school = aKonf.dm().qryEigeneschule;
    // The name is read only from an open, non-empty school query; otherwise, or when the field is
    // missing, the author stays empty.
    const TField name = school.Active() && !school.IsEmpty() ? school.FindField(QStringLiteral("Bezeichnung1")) : TField();
    aReport.Author = name.IsValid() ? name.AsString().trimmed() : QString();
}
