#pragma once
// The small always-on-top window with a progress bar shown while the conference
// loads a class or saves its grades.
#include "ui_frmLoadInfo.h"

#include <QDialog>

enum class TDirection { dirIn, dirOut };

class TLoadInfo : public QDialog, public Ui_TLoadInfo {
    Q_OBJECT
public:
    explicit TLoadInfo(QWidget* Owner = nullptr);

    void SetKlasse(const QString& aKlasse, TDirection aDirection);
    // Sets the bar's maximum and its position to 0.
    void SetMax(int aMax);
    void StepIt();
};
