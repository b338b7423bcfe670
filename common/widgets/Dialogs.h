#pragma once
// Message boxes and the standard file, folder, colour and font dialogs. No code
// calls QMessageBox directly: everything goes through Dialogs::instance(), which
// tests replace with a scripted stand-in (FakeDialogs, in the test support).
#include "KvUtilsFlavor.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9, mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
    mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

// What the print dialog of a document asks: which of the ranges the caller
// offers is printed (Range: the proposal on entry, the choice on exit) and
// where it goes: the preview, the printer (its own dialog follows) or a PDF file.
enum class TPrintTarget { Preview, Printer, Pdf };
struct TPrintChoice {
    QStringList Ranges;
    int Range = 0;
    TPrintTarget Target = TPrintTarget::Preview;
};

// Where a message box appears: centred on its parent (default) or on the screen.
enum class TDlgPosition { Default, ScreenCenter };

class Dialogs {
public:
    virtual ~Dialogs();

    // Shows a message box and returns the chosen button as TModalResult.
    // An empty caption gives the usual caption of the type ("Fehler", "Warnung", …).
    virtual int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption = {}, TDlgPosition pos = TDlgPosition::Default) = 0;
    // Returns false when cancelled; dir holds the proposal on entry and the choice on exit.
    virtual bool SelectDirectory(const QString& caption, QString& dir) = 0;
    virtual QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString GetSaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual bool ChooseColor(QColor& color) = 0;
    virtual bool ChooseFont(QFont& font) = 0;
    // The print dialog; false when cancelled.
    virtual bool PrintDialog(const QString& caption, TPrintChoice& choice) = 0;

    void ShowMessage(const QString& msg) { MessageDlg(msg, TMsgDlgType::mtCustom, mbOK); }

    // The service in use: the Qt dialogs unless a test installed another one.
    static Dialogs& instance();
    // Installs a service (not owned); nullptr returns to the Qt dialogs.
    static void setInstance(Dialogs* dialogs);
    // The installed service, or nullptr while the Qt dialogs answer.
    static Dialogs* installed();

    // What a box offering only these buttons answers by itself: its one
    // button's TModalResult, or -1 when it offers a choice.
    static int SingleButtonResult(TMsgDlgButtons buttons);

    static QString DefaultCaption(TMsgDlgType type);
};

class QtDialogs : public Dialogs {
public:
    int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption = {}, TDlgPosition pos = TDlgPosition::Default) override;
    bool SelectDirectory(const QString& caption, QString& dir) override;
    QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    bool ChooseColor(QColor& color) override;
    bool ChooseFont(QFont& font) override;
    bool PrintDialog(const QString& caption, TPrintChoice& choice) override;
};

// The save dialog of a file of one kind: the name chosen gets ".aSuffix" when it
// has no suffix. The dialog asked about replacing only the name as typed, so a
// completed name that exists is replaced only after "Die Datei … besteht bereits.
// Soll sie ersetzt werden?" is answered "Ja". Empty when cancelled or refused.
QString AskSaveFileName(const QString& aCaption, const QString& aProposal, const QString& aFilter, const QString& aSuffix);

// A yes/no question and an error message through the service, with the arrow
// cursor over an hourglass; the export library passes its flavour and shows
// them without touching the cursor.
bool ConfirmDlg(const QString& aMsg, TKvUtilsFlavor aFlavor = TKvUtilsFlavor::Classic);
void ErrorDlg(const QString& aMsg, TKvUtilsFlavor aFlavor = TKvUtilsFlavor::Classic);
