#pragma once
#include "DataGridTypes.h"

#include <QListWidget>

// The editor's drop-down list: a top-level pop-up that never takes the focus;
// the editor forwards its keys. One or two columns (name and value split at "=").
class TDropListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TDropListbox(QWidget* parent);

    TColorEvent OnNewcolor;
    bool ColumnLine() const { return FColumnLine; }
    void SetColumnLine(bool value);
    int ColumnLineWidh() const { return FColumnLineWidh; }
    void SetColumnLineWidh(int value);  // values below 1 are ignored
    QColor ColumnLineColor() const { return FColumnLineColor; }
    void SetColumnLineColor(const QColor& value);
    QString SelectedValue() const;

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    int ColumnCount() const { return FColumnCount; }
    int ColumnWidth(int i) const { return FColWidths[i]; }
    // Copies the entries and returns the width they need (0 for no list).
    int SetItems(const QStringList* aListe);
    // Selects the first entry beginning with the text; shows a message when none does.
    void FindEntry(const QString& text);
    QString SearchText() const { return FSearchText; }
    // Draws entry Index; used by the list's item painter.
    void DrawItem(QPainter* painter, int Index, const QRect& rect, bool selected);
    void PaintItem(int Index);

    // The clock of the incremental search in milliseconds; replaceable for tests.
    static std::function<qint64()>& Clock();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int FColumnCount = 1;
    int FColWidths[2] = {0, 0};
    QChar FSeparator = QLatin1Char('=');
    QString FSearchText;
    qint64 FLastSearchTime = 0;
    bool FColumnLine = true;
    int FColumnLineWidh = 1;
    QColor FColumnLineColor = Qt::black;
    int FItemHeight = 16;
};
