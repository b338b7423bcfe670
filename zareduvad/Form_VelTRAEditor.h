#pragma once
// The text editor for one remark of one pupil. A phrase key ("#…") typed
// before Enter is replaced by its text from the phrase file, and the
// placeholders for the pupil's names ("$Vorname$", "$Name$") and the gender
// forms ("&er%sie&") are filled in.
#include "RemarkText.h"
#include "StringList.h"
#include "ui_Form_VelTRAEditor.h"

#include <QDialog>

class TFrm_VeltraEditor : public QDialog, public Ui_TFrm_VeltraEditor {
    Q_OBJECT
public:
    explicit TFrm_VeltraEditor(QWidget* Owner = nullptr);

    // Set before showing (may be RTF); after OK the plain text, each line ended by CR LF.
    QString Text;
    QString SchuelerName;
    QString SchuelerVorName;
    // The gender code of the host database: 3 takes the first variant of a form, 4 the second, 5 the third.
    int SchuelerGeschlecht = 0;
    // The phrase file loaded when the window is shown.
    QString FloskelDatei;
    // The school's phrase table ("#key=text"), expanded as well; a key that the
    // file holds too takes the file's text.
    QStringList FloskelTabelle;
    // Placeholders are replaced after a phrase expansion and on OK.
    bool AutoErsetzen = true;
    void SetFontSize(int aSize);

    const TStringList& Floskeln() const { return FFloskeln; }

    // Enter: the key from the nearest "#" before the caret up to the caret is
    // replaced by its phrase and the caret goes to the end of the text; an
    // unknown key is reported and leaves text and caret as they were.
    void ExpandFloskel();
    void ReplacePlaceholders();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setEditorText(const QString& aText);
    TStringList FFloskeln;
};
