#pragma once
// A just-in-time pipeline: it holds no data; every record count and field
// value is asked from its owner at the moment the report needs it, so a
// report shows what its source holds right then.
#include "ReportPipeline.h"

#include <functional>

class TJITPipeline : public TReportPipeline {
public:
    // The count a closed pipeline declares (the report must not stop early on it).
    static constexpr int kUnopenedRecordCount = 99999999;

    struct TField {
        QString Name;
        int Length = 10;
    };

    // aFirstRecord: the number of the first record (0 or 1).
    TJITPipeline(const QString& aName, int aFirstRecord);

    void AddField(const QString& aName, int aLength) { FFields.push_back({aName, aLength}); }
    const std::vector<TField>& Fields() const { return FFields; }
    // Names the owner answers although no field declares them.
    void SetAnsweredNames(const QStringList& aNames) { FAnswered = aNames; }

    // The owner's answers: the number of records when the pipeline opens, and
    // a field's value (declared spelling of the name) for a record.
    std::function<int()> OnGetRecordCount;
    std::function<QVariant(const QString& field, int record)> OnGetFieldValue;

    void Open() override;
    void Close() override;
    bool Active() const override { return FActive; }
    int RecordCount() const override { return FRecordCount; }
    int FirstRecord() const override { return FFirst; }
    int LastRecord() const override { return FFirst + FRecordCount - 1; }
    int CurrentRecord() const override { return FCurrent; }
    void SetCurrentRecord(int aRecord) override { FCurrent = aRecord; }
    QVariant FieldValue(const QString& aField) const override;
    QStringList FieldNames() const override;

private:
    int FFirst;
    int FRecordCount = kUnopenedRecordCount;
    int FCurrent;
    bool FActive = false;
    std::vector<TField> FFields;
    QStringList FAnswered;
};
