#pragma once
// The small calculator for absence hours: a sum of whole numbers typed or
// clicked together ("12+4-2"); OK hands back the result.
#include "ui_frmFehlstunden.h"

#include <QDialog>
#include <optional>

class TfrmFehlstunden : public QDialog, public Ui_TfrmFehlstunden {
    Q_OBJECT
public:
    explicit TfrmFehlstunden(QWidget* Owner = nullptr);

    void SetValue(int aValue);
    // The largest result OK accepts: the bound of the cell the result goes to.
    void SetMaximum(int aMaximum) { FMaximum = aMaximum; }
    // The result of the sum in the field; the last valid result while the field
    // holds no valid sum.
    int Value() const;
    // The sum of a text of whole numbers joined by "+" and "-"; none when it is no such sum.
    static std::optional<qint64> Evaluate(const QString& aText);

private:
    void key(const QString& aText);
    void accept() override;
    int FValue = 0;
    int FMaximum = 99999;
};
