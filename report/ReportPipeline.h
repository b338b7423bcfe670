#pragma once
// What a report reads its data from: records numbered from FirstRecord() to
// LastRecord(), one current record, field values by name (without regard to
// case). A detail pipeline may be linked to a master: the report then prints,
// for the master's current record, the detail records whose link field equals
// the master's.
#include <QString>
#include <QStringList>
#include <QVariant>

class TReportPipeline {
public:
    explicit TReportPipeline(QString name) : FName(std::move(name)) {}
    virtual ~TReportPipeline() = default;
    TReportPipeline(const TReportPipeline&) = delete;
    TReportPipeline& operator=(const TReportPipeline&) = delete;

    const QString& Name() const { return FName; }

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    virtual int RecordCount() const = 0;
    virtual int FirstRecord() const = 0;
    virtual int LastRecord() const = 0;
    virtual int CurrentRecord() const = 0;
    virtual void SetCurrentRecord(int aRecord) = 0;
    // The value of a field of the current record; an empty value for a name
    // the pipeline does not answer.
    virtual QVariant FieldValue(const QString& aField) const = 0;
    // The names the pipeline answers (declared fields and further names), for
    // checking layouts.
    virtual QStringList FieldNames() const = 0;
    bool KnowsField(const QString& aField) const { return FieldNames().contains(aField, Qt::CaseInsensitive); }

    void SetMasterLink(TReportPipeline* aMaster, const QString& aMasterField, const QString& aDetailField) {
        FMaster = aMaster;
        FMasterField = aMasterField;
        FDetailField = aDetailField;
    }
    TReportPipeline* Master() const { return FMaster; }
    // Whether the current record belongs to the master's current record (always without a master).
    bool MatchesMaster() const {
        return !FMaster || FieldValue(FDetailField).toString() == FMaster->FieldValue(FMasterField).toString();
    }

private:
    QString FName;
    TReportPipeline* FMaster = nullptr;
    QString FMasterField, FDetailField;
};
