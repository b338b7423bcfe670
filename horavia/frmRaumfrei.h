#pragma once
// The small list window of the plan window: the user picks one member of a
// coupling or one teacher of a team. The entries are abbreviations as stored;
// the window answers with the chosen one's global index.
#include "ui_frmRaumfrei.h"

#include <QDialog>
#include <QStringList>

class TPlanContext;

class TRAUMFREI : public QDialog, public Ui_TRAUMFREI {
    Q_OBJECT
public:
    // aContext: the plan context whose abbreviations the entries are.
    explicit TRAUMFREI(const TPlanContext& aContext, QWidget* Owner = nullptr);

    QStringList Liste() const;
    // Copies the strings into the list box.
    void SetListe(const QStringList& Value);
    // The global index of the chosen abbreviation (looked up over all kinds),
    // −1 when nothing is selected or the entry is no abbreviation of the plan.
    int Kuerzel() const;

    // Puts the top-left corner at the screen point (x, y), moved up until the
    // whole window (frame included) ends above the screen's lower edge; applied
    // again when the window is shown and its frame is known.
    void PlaceAt(int x, int y);

    void ListBox1DblClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyPlace();

    // The list box shows whole items only: its height drops to a whole number of rows.
    void fitWholeItems();

    const TPlanContext& FContext;
    bool FPlaced = false;
    QPoint FWanted;
};

// Shows the list window with the caption aTitle, its top-left corner at the
// screen point (x, y) but moved up until it ends above the screen's lower edge;
// the picked entry's global index, −1 on cancel or without a selection.
int ChooseFromList(const TPlanContext& aContext, const QStringList& aList, int x, int y, const QString& aTitle);
