/*
 * Shows a web page in a dialog that has a print button. The dialog's browser fetches http and
 * https addresses itself with its own HTTP client and hands every other scheme to the text
 * browser's own loading. A page that fails to load becomes a short error page that names the
 * address and the client's error text. Setting the address stores it and loads it as HTML.
 * Printing goes through the printer dialog and prints what the browser shows.
 */
#include "previewhtml.h"

#include "Guards.h"
#include "VeltraArtwork.h"
#include "ui_previewhtml.h"

#include <QPrintDialog>
#include <QPrinter>

THtmlBrowser::THtmlBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(true);
    setOpenExternalLinks(false);
    FHttp.Accept = QStringLiteral("text/html, */*");
}

QVariant THtmlBrowser::loadResource(int type, const QUrl& name) {
    const QString scheme = name.scheme().toLower();
    // Only http and https go through the HTTP client; the comparison is on the lower-cased scheme,
    // so "HTTPS:" is caught as well.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return QTextBrowser::loadResource(type, name);
    THttpResult r;
    {
        HourglassGuard hourglass;
        r = FHttp.Get(name.toString());
    }
    // A failed page still gives the browser HTML to show, with address and error escaped, while a
    // failed stylesheet or picture only yields an empty variant.
    if (type == QTextDocument::HtmlResource) {
        if (!r.Ok)
            return QStringLiteral("<html><body><h3>Die Seite konnte nicht geladen werden.</h3><p>%1</p><p>%2</p></body></html>")
                .arg(name.toString().toHtmlEscaped(), r.ErrorText.toHtmlEscaped());
        // Page text is decoded with the charset of the reply's content type instead of being
        // handed over as raw bytes.
        return THttpClient::DecodeText(r.Body, r.ContentType);
    }
    if (!r.Ok) return {};
    if (type == QTextDocument::StyleSheetResource) return THttpClient::DecodeText(r.Body, r.ContentType);
    return r.Body;  // pictures: the document decodes the bytes itself
}

TfrmPreviewHTML::TfrmPreviewHTML(QWidget* aOwner) : QDialog(aOwner), FUi(std::make_unique<Ui::TfrmPreviewHTML>()) {
    FUi->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FUi->SpeedButton1->setIcon(VeltraArtwork::PrintIcon());
    connect(FUi->SpeedButton1, &QToolButton::clicked, this, [this] { RunAction([this] { SpeedButton1Click(); }); });
    connect(FUi->btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmPreviewHTML::~TfrmPreviewHTML() = default;

void TfrmPreviewHTML::SetUrl(const QString& aUrl) {
    FUrl = aUrl;
    // Stored before loading, so Url() returns the address even when the page cannot be fetched.
    FUi->WebBrowser1->setSource(QUrl(aUrl), QTextDocument::HtmlResource);
}

void TfrmPreviewHTML::SpeedButton1Click() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    // Printing happens only when the dialog is accepted; cancelling leaves the printer unused.
    if (dialog.exec() == QDialog::Accepted) FUi->WebBrowser1->print(&printer);
}
