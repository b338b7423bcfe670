#pragma once
// The version record compiled into each of our binaries (ProductName,
// FileVersion, InternalName, FileDescription, CompanyName, LegalCopyright),
// read back from the file itself without loading it.
#include <QMap>
#include <QString>

struct TVersionRecord {
    QMap<QString, QString> Fields;
    bool isEmpty() const { return Fields.isEmpty(); }
    QString value(const QString& name) const { return Fields.value(name); }
};

// Empty when the file cannot be read or carries no record.
TVersionRecord ReadVersionRecord(const QString& fileName);

// The version a window shows for a binary: its FileVersion, followed by the
// installation's version (ProductVersion) where that differs, as in
// "2.0.0.1 (Veltra 1.0.0)". "1.0.0.0" of installation 1.0.0 stays as it is.
QString VersionDisplayText(const TVersionRecord& record);

// The file of the binary (library or executable) this copy of the common
// library is linked into.
QString ModuleFileName();
