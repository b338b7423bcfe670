#pragma once
// String list with reverse name-value lookup and stream/zip I/O, the tokenizer,
// field reading, RTF to plain text and the stream string format.
#include "StringList.h"

#include <QString>
#include <QVariant>

class QIODevice;
class QuaZip;
class TTextFile;

class TStringListEx : public TStringList {
public:
    TStringListEx() = default;
    // An empty user name stores the class name instead.
    explicit TStringListEx(const QString& aUsername);

    QString Username;

    int IndexOfValue(const QString& aValue) const;
    QString GetNameValues(const QString& aValue) const;
    void SetNameValues(const QString& aValue, const QString& Value);
    void Append(const TStringList& aListe);
    QString LeftText(const QString& aDelimiter) const;
    QString RightText(const QString& aDelimiter) const;

    // aZipFile: an open archive (unzip mode for reading, create/add mode for writing) or nullptr.
    void ReadFromFile(const QString& aFilename, QuaZip* aZipFile = nullptr);
    void WriteToFile(const QString& aFilename, QuaZip* aZipFile = nullptr) const;
    void ReadFromStream(QIODevice& aStream);
    void WriteToStream(QIODevice& aStream) const;
};

// Characters from aPos up to the next separator; aPos moves past it.
QString ExtractToken(const QString& aText, int& aPos, QChar aSeparator);
QString GetField(const QString& aText, const QString& aSeparator, int aField);
// The plain text of an RTF document, without the line breaks that end it;
// anything else is returned unchanged.
QString RtfToText(const QString& aRtf);
// aText without the line breaks (CR, LF) at its end.
QString DropTrailingBreaks(const QString& aText);
// The key by which names sort in German dictionary order: case folded, umlauts
// and accented letters as their base letter, "ß" as "ss". Keys compare as plain
// strings, so an order built on them is the same on every engine and locale.
QString GermanSortKey(const QString& aText);
// aMaxLen > 0 limits the characters read; the rest of that string stays unread.
QString ReadStreamString(QIODevice& aStream, int aMaxLen = 0);
void WriteStreamString(QIODevice& aStream, const QString& aText);
void WriteField(TTextFile& aFile, const QVariant& aValue, bool aLastField);
