#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class PlanFileIO;

// A sorted string list without duplicates, stored in the plan file as an
// Integer length followed by the text (lines separated by CR LF).
class TFileStringList {
public:
    TFileStringList();
    const QStringList& Strings() const { return FLines; }
    QString Text() const;                   // every line followed by CR LF
    void SetText(const QString& text);      // replaces the lines
    void Add(const QString& line);
    void Clear();
    bool Modified() const { return FModified; }

    // Reads the block at the file's position; on failure the list keeps its lines.
    void Load(PlanFileIO& f);
    void Store(PlanFileIO& f) const;
    QByteArray block() const;  // the stored form

private:
    void replaceLines(const QStringList& lines);
    QStringList FLines;
    bool FModified = false;
};

