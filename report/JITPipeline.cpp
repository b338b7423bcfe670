#include "JITPipeline.h"

// Reads its record count from the owner at Open and asks the owner for each field value on demand.
// Close resets it to the large unopened count.
TJITPipeline::TJITPipeline(const QString& aName, int aFirstRecord)
    : TReportPipeline(aName), FFirst(aFirstRecord), FCurrent(aFirstRecord) {}

void TJITPipeline::Open() {
    // A missing or negative count becomes 0; with first record 1, LastRecord is then 0.
    FRecordCount = OnGetRecordCount ? qMax(0, OnGetRecordCount()) : 0;
    FCurrent = FFirst;
    FActive = true;
}

void TJITPipeline::Close() {
    FActive = false;
    FRecordCount = kUnopenedRecordCount;
    FCurrent = FFirst;
}

QVariant TJITPipeline::FieldValue(const QString& aField) const {
    if (!OnGetFieldValue) return {};
    // Names match case-insensitively, but the owner receives the declared spelling; declared
    // fields are searched before answered names.
    for (const TField& f : FFields)
        if (f.Name.compare(aField, Qt::CaseInsensitive) == 0) return OnGetFieldValue(f.Name, FCurrent);
    for (const QString& n : FAnswered)
        if (n.compare(aField, Qt::CaseInsensitive) == 0) return OnGetFieldValue(n, FCurrent);
    return {};
}

QStringList TJITPipeline::FieldNames() const {
    QStringList names;
    for (const TField& f : FFields) names << f.Name;
    return names + FAnswered;
}
