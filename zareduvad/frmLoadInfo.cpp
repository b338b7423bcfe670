/*
 * Drives the progress window: SetKlasse titles it for loading or saving a class, SetMax starts the
 * bar from zero, and each StepIt advances it by one.
 */
#include "frmLoadInfo.h"

TLoadInfo::TLoadInfo(QWidget* Owner) : QDialog(Owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setupUi(this);
}

void TLoadInfo::SetKlasse(const QString& aKlasse, TDirection aDirection) {
    setWindowTitle(aDirection == TDirection::dirIn
                       ? QStringLiteral("Schüler der Klasse ") + aKlasse + QStringLiteral(" werden geladen...")
                       : QStringLiteral("Leistungsdaten der Klasse ") + aKlasse + QStringLiteral(" werden gespeichert..."));
}

void TLoadInfo::SetMax(int aMax) {
    ProgressBar1->setMaximum(aMax);
    ProgressBar1->setValue(0);
}

void TLoadInfo::StepIt() {
    // Steps beyond the maximum leave the bar full.
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    // Loading keeps the event loop busy: paint the step now.
    if (isVisible()) ProgressBar1->repaint();
}
