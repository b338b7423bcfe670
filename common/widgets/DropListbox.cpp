/*
 * Shows entries as a frameless pop-up list that never takes the focus, either in one column or
 * split at the separator into a name column and a value column. SetItems fills the list and sets
 * the column widths. The delegate hands each row back to DrawItem, which uses those widths, the
 * column-line settings and OnNewcolor. Keys forwarded by the editor build a search text that
 * FindEntry matches, and a pause measured by a replaceable clock starts that text over.
 */
#include "DropListbox.h"

#include "DebugOutput.h"
#include "Dialogs.h"
#include "Guards.h"

#include <QAbstractItemDelegate>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Leaves all drawing to the list's DrawItem; every row is the viewport's width and ItemHeight
// pixels high.
class TDropListDelegate : public QAbstractItemDelegate {
public:
    explicit TDropListDelegate(TDropListbox* list) : QAbstractItemDelegate(list), FList(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        FList->DrawItem(painter, index.row(), option.rect, option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {FList->viewport()->width(), FList->ItemHeight()};
    }

private:
    TDropListbox* FList;
};

// Text before the first separator, or the whole entry when there is none; "a=b=c" gives "a" here
// and "b=c" from valuePart, which is empty without a separator.
QString namePart(const QString& entry, QChar sep) {
    const int p = entry.indexOf(sep);
    return p < 0 ? entry : entry.left(p);
}

QString valuePart(const QString& entry, QChar sep) {
    const int p = entry.indexOf(sep);
    return p < 0 ? QString() : entry.mid(p + 1);
}

}  // namespace

TDropListbox::TDropListbox(QWidget* parent) : QListWidget(parent) {
    // A top-level pop-up that never takes the focus from the editor.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new TDropListDelegate(this));
    setAutoScroll(false);
    hide();
}

// The default starts a static timer on its first call; tests assign another function to the
// returned reference.
std::function<qint64()>& TDropListbox::Clock() {
    static std::function<qint64()> clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid()) timer.start();
        return timer.elapsed();
    };
    return clock;
}

void TDropListbox::SetColumnLine(bool value) { FColumnLine = value; viewport()->update(); }

void TDropListbox::SetColumnLineWidh(int value) {
    if (value > 0) {
        FColumnLineWidh = value;
        viewport()->update();
    }
}

void TDropListbox::SetColumnLineColor(const QColor& value) { FColumnLineColor = value; viewport()->update(); }

// Heights below 1 become 1; the relayout is needed because the delegate reads ItemHeight for each
// row's size.
void TDropListbox::SetItemHeight(int value) {
    FItemHeight = qMax(1, value);
    doItemsLayout();
}

// In two-column mode only the name before the separator is returned.
QString TDropListbox::SelectedValue() const {
    const QListWidgetItem* it = currentItem();
    if (!it || currentRow() < 0) return {};
    return FColumnCount == 2 ? namePart(it->text(), FSeparator) : it->text();
}

// A null list changes nothing. The width is the widest entry plus 10 px, and only the first entry
// decides on two columns: a widest entry of 90 px and a widest name of 40 px give 100, split 50
// and 50. One column takes the widget's current width.
int TDropListbox::SetItems(const QStringList* aListe) {
    if (!aListe) return 0;
    clear();
    addItems(*aListe);
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& s : *aListe) widest = qMax(widest, fm.horizontalAdvance(s));
    const int needed = widest + 10;
    if (!aListe->isEmpty() && aListe->first().contains(FSeparator)) {
        FColumnCount = 2;
        int widestName = 0;
        for (const QString& s : *aListe) widestName = qMax(widestName, fm.horizontalAdvance(namePart(s, FSeparator)));
        FColWidths[0] = widestName + 10;
        FColWidths[1] = needed - FColWidths[0];
    } else {
        FColumnCount = 1;
        FColWidths[0] = width();
        FColWidths[1] = 0;
    }
    return needed;
}

void TDropListbox::DrawItem(QPainter* painter, int Index, const QRect& rect, bool selected) {
    const QPalette& pal = palette();
    const QString entry = item(Index) ? item(Index)->text() : QString();
    painter->fillRect(rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    painter->setFont(font());
    const QFontMetrics fm(font());
    // Each column is clipped to its own rectangle: the name gets FColWidths[0] pixels, while the
    // value or the single column runs to the row's right edge.
    for (int col = 0; col < FColumnCount; ++col) {
        const int left = rect.left() + (col == 1 ? FColWidths[0] : 0);
        const QString text = FColumnCount == 1 ? entry : col == 0 ? namePart(entry, FSeparator) : valuePart(entry, FSeparator);
        const QRect colRect(left, rect.top(), (FColumnCount == 2 && col == 0) ? FColWidths[0] : rect.right() - left + 1,
                            rect.height());
        // Asked only for unselected rows; an exception from the callback is logged and leaves the
        // colour invalid, so nothing is filled.
        if (!selected && OnNewcolor) {
            QColor c;
            try {
                c = OnNewcolor(Index, col);
            } catch (...) {
                OutputDebugString(ExceptionMessage(std::current_exception()));
            }
            // Only this column's part, so the first column keeps its text.
            if (c.isValid()) painter->fillRect(QRect(left, rect.top(), rect.right() - left + 1, rect.height()), c);
        }
        painter->save();
        painter->setClipRect(colRect);
        painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        // The baseline centres the font height in the row: a height of 16, a font height of 13 and
        // an ascent of 10 put it at top + 1 + 10.
        painter->drawText(left + 2, rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent(), text);
        painter->restore();
        if (col == 0 && FColumnCount == 2 && FColumnLine) {
            // The line sits inside the name column: FColWidths[0] = 50 and a width of 1 fill x =
            // left + 48.
            const int x = rect.left() + FColWidths[0] - 1 - FColumnLineWidh;
            painter->fillRect(QRect(x, rect.top(), FColumnLineWidh, rect.height()), FColumnLineColor);
        }
    }
}

void TDropListbox::PaintItem(int Index) {
    if (QListWidgetItem* it = item(Index)) viewport()->update(visualItemRect(it));
}

// Case-insensitive prefix match on the whole entry, value included, searched from the top; the hit
// is scrolled to the top of the view. Without a hit the current row stays.
void TDropListbox::FindEntry(const QString& text) {
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            scrollToItem(item(i), QAbstractItemView::PositionAtTop);
            return;
        }
    }
    Dialogs::instance().ShowMessage(QStringLiteral("Einen Eintrag, der mit \"%1\" beginnt, gibt es nicht").arg(text));
}

void TDropListbox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Escape) {
        FSearchText.clear();
        e->accept();
        return;
    }
    const QString text = e->text();
    // Only the first character counts, from code 32 to 255 and without Ctrl or Alt; arrows and
    // other keys fall through to the list.
    if (!text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() <= 255 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const qint64 now = Clock()();
        // More than 2000 ms since the last key starts afresh: "m" at 0 ms and "a" at 1500 ms
        // search "ma", then "x" at 4000 ms searches "x". Past 32 characters, keys only repeat the
        // search.
        if (now - FLastSearchTime > 2000) FSearchText.clear();
        FLastSearchTime = now;
        if (FSearchText.size() < 32) FSearchText += text[0];
        FindEntry(FSearchText);
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
}
