#pragma once
// The output files of a conference: where they may be written, the table as a
// CSV file in either encoding, and the document information of its PDF files.
#include "Exceptions.h"

#include <QString>
#include <QStringList>
#include <optional>

class TKonfTable;
class TKonferenz;
class TReport;

// Why the output may not be written, empty when it may: one of the SQLite
// databases the run reads (whatever --overwrite says), or what every command
// refuses (SafeFile::outputRefusal; "-" is standard output for a text format).
QString OutputRefusal(const QString& aOut, const QStringList& aConnectionStrings, bool aOverwrite, bool aTextOutput = false);

// The encodings of the table's CSV file: Windows-1252, as the installations
// exchange it, or UTF-8 with a byte-order mark for current spreadsheet programs.
enum class TCsvEncoding { Windows1252, Utf8 };

// A cell Windows-1252 cannot hold: the first one, in row order.
struct TCsvForeignChar {
    int Row = 0, Col = 0;
    QString Pupil;      // the name cell of the row
    QString Column;     // the column's heading
    QString Character;  // the character (a surrogate pair whole)
    // "Der Eintrag von Yılmaz, Ayşe in der Spalte Name enthält das Zeichen "ı" (U+0131), …"
    QString Message() const;
};

// The character the conference CSV could not write in Windows-1252, if any.
std::optional<TCsvForeignChar> FirstForeignChar(const TKonfTable& aTable);

// The table as a CSV file (comma separated, CR LF, written beside and renamed).
// Every cell passes through SpreadsheetCell; a grade with a trailing minus
// ("2-", which spreadsheets read as -2) is written as the text formula ="2-".
// In Windows-1252 a character the code page cannot hold refuses the whole
// file with ECsvEncodingError (nothing is written); UTF-8 writes everything.
// EInOutError when the file cannot be written.
class ECsvEncodingError : public EInOutError {
public:
    explicit ECsvEncodingError(const TCsvForeignChar& aWhere) : EInOutError(aWhere.Message()), Where(aWhere) {}
    TCsvForeignChar Where;
};
void SaveKonfCsv(const TKonfTable& aTable, const QString& aFileName, TCsvEncoding aEncoding);
// The bytes SaveKonfCsv writes.
QByteArray KonfCsvBytes(const TKonfTable& aTable, TCsvEncoding aEncoding);

// The question a window asks before its CSV export when Windows-1252 cannot
// hold the table (empty when it can): which character stands where, and that
// "UTF-8" writes it whole while "Windows-1252" refuses.
QString CsvEncodingQuestion(const TKonfTable& aTable);

// Title ("Zeugniskonferenz 07a 2024/25.2") and author (the school's name) of
// the PDF files of the conference's report, set on the report.
void SetKonfPdfInfo(TReport& aReport, TKonferenz& aKonf);
