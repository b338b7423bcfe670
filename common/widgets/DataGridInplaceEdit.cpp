/*
 * Edits one grid cell in place as a line edit, with an optional button at its right: an ellipsis
 * that raises the grid's edit-button event, or an arrow that drops a pick list of the column's
 * entries. UpdateContents loads a cell's style, read-only state, mask, colours and text from its
 * TColumn and the grid, and must run first, since FCol stays negative until then and edits are
 * dropped. Unbound, each keystroke goes straight to the cell, and UpdateCellValue converts number
 * and date columns when the cursor leaves. Bound to a cell model, text goes to the grid's
 * EditorTextChanged and the grid commits it. FListVisible, FTracking and FPressed carry list and
 * button state between the mouse handlers and painting.
 */
#include "DataGridInplaceEdit.h"

#include "DataGridkv.h"
#include "GridConversions.h"
#include "Guards.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

using namespace gridconv;

TDataGridInplaceEdit::TDataGridInplaceEdit(TkvDataGrid* grid, QWidget* parent)
    : QLineEdit(parent), FGrid(grid), FButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent)) {
    setFrame(false);
    setMouseTracking(true);
    // Unbound, the cell follows every keystroke; bound to a model, the text stays
    // here until the editor closes (TkvDataGrid::CommitEditor).
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        // A negative FCol means UpdateContents has not placed the editor yet, so no cell receives
        // the text.
        if (FCol < 0 || FGrid->FDestroying) return;
        RunAction([&] {
            if (bound()) FGrid->EditorTextChanged(this);
            else FGrid->SetEditText(FCol, FRow, t);
        });
    });
}

QRect TDataGridInplaceEdit::ButtonRect() const {
    // A plain editor has an empty button rectangle, and its contains() is false for every point,
    // so the mouse handlers treat the whole widget as text.
    if (FEditStyle == TEditStyle::Plain) return {};
    return {width() - FButtonWidth, 0, FButtonWidth, height()};
}

void TDataGridInplaceEdit::SetEditStyle(TEditStyle style) {
    FEditStyle = style;
    if (style == TEditStyle::PickList) {
        if (!FPickList) {
            FPickList = new TDropListbox(this);
            const QFontMetrics fm(FGrid->font());
            // Each row is the grid font's bounding height for a sample string plus 2 pixels.
            FPickList->SetItemHeight(fm.boundingRect(QStringLiteral("Ägy")).height() + 2);
            // The filter catches mouse releases on the list, so clicking an entry chooses it and
            // closes the list (ListMouseUp).
            FPickList->viewport()->installEventFilter(this);
        }
        FActiveList = FPickList;
    } else {
        FActiveList = nullptr;
    }
    // The right text margin keeps typed text from running under the button.
    setTextMargins(0, 0, style == TEditStyle::Plain ? 0 : FButtonWidth, 0);
    update();
}

void TDataGridInplaceEdit::UpdateContents(int ACol, int ARow) {
    // Moving to another cell closes an open list without taking its entry.
    if (FListVisible) CloseUp(false);
    FCol = ACol;
    FRow = ARow;
    TDataGridColumns* cols = FGrid->Columns();
    TColumn* column = ACol >= 0 && ACol < cols->Count() ? cols->GetColumn(ACol) : nullptr;
    TEditStyle style = TEditStyle::Plain;
    if (column) {
        switch (column->ButtonStyle()) {
        case cbsEllipsis: style = TEditStyle::Ellipsis; break;
        case cbsNone: style = TEditStyle::Plain; break;
        case cbsAuto:
            // cbsAuto gives a pick list only when the column has a non-empty list and is writable;
            // otherwise the editor stays plain.
            style = column->HasPickList() && !column->PickList().isEmpty() && !column->ReadOnly() ? TEditStyle::PickList
                                                                                                 : TEditStyle::Plain;
            break;
        }
    }
    SetEditStyle(style);
    // The editor is read-only for a read-only column, for a pick list limited to its entries, or
    // when the grid reports the cell not editable.
    setReadOnly((column && (column->ReadOnly() || (style == TEditStyle::PickList && column->LimitToList()))) ||
                !FGrid->CellEditable(ACol, ARow));
    QFont f = column ? column->Font() : FGrid->font();
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, column ? column->Color() : FGrid->Color());
    pal.setColor(QPalette::Text, column ? column->FontColor() : FGrid->palette().color(QPalette::Text));
    setPalette(pal);
    if (column) {
        switch (column->Alignment()) {
        case taLeftJustify: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
        case taRightJustify: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
        case taCenter: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
        }
    }
    // The mask is set before the text so the loaded text is fitted to it.
    setInputMask(FGrid->GetEditMask(ACol, ARow));
    setText(FGrid->GetEditText(ACol, ARow));
    // A MaxLength of zero or less falls back to 32767, QLineEdit's own default.
    setMaxLength(column && column->MaxLength() > 0 ? column->MaxLength() : 32767);
    // This is the baseline that Escape and a failed conversion return to.
    FLastText = text();
    setModified(false);
    selectAll();
}

void TDataGridInplaceEdit::SetCellText(const QString& t) {
    setText(t);
    // setText does not emit textEdited, so the cell is told here.
    if (FCol < 0) return;
    if (bound()) FGrid->EditorTextChanged(this);
    else FGrid->SetEditText(FCol, FRow, t);
}

bool TDataGridInplaceEdit::bound() const { return FGrid && FGrid->CellModel(); }

void TDataGridInplaceEdit::UpdateCellValue() {
    // Bound editors never convert here; the grid commits them through its check.
    if (!FGrid || FGrid->FDestroying || !isModified() || bound()) return;
    TDataGridColumns* cols = FGrid->Columns();
    TColumn* column = FCol >= 0 && FCol < cols->Count() ? cols->GetColumn(FCol) : nullptr;
    const QString cell = FGrid->Cells(FCol, FRow);
    // An empty cell skips conversion but still reports the change below.
    if (column && !cell.isEmpty()) {
        bool ok = true;
        switch (column->Format()) {
        case cfString: break;
        case cfNumber: {
            double v = 0;
            ok = TryStrToFloat(cell, v);
            // The cell gets FloatToStr's text of the parsed value, so one number typed in
            // different ways ends up with one text.
            if (ok) SetCellText(FloatToStr(v));
            break;
        }
        case cfDate: {
            // N(ow), T(oday), H(eute), J(etzt), D(atum): today.
            const QChar first = cell.at(0).toUpper();
            QDate d;
            // Only the first character is checked, so any word starting with one of these letters
            // means today.
            if (QStringLiteral("NTHJD").contains(first)) SetCellText(DateToStr(QDate::currentDate()));
            else if ((ok = TryStrToDate(cell, d))) SetCellText(DateToStr(d));
            break;
        }
        }
        // A failed parse puts the last committed text back into both the cell and the editor, with
        // a beep.
        if (!ok) {
            QApplication::beep();
            FGrid->SetEditText(FCol, FRow, FLastText);
            setText(FLastText);
            setModified(false);
        }
    }
    // OnUserChanged fires for every modified unbound commit, including one that a failed
    // conversion just undid.
    if (FGrid->OnUserChanged) FGrid->OnUserChanged(this);
    // Committed: a later failure falls back to this text, and leaving the
    // cell does not report the same change twice.
    FLastText = text();
    setModified(false);
}

void TDataGridInplaceEdit::DropDown() {
    if (FListVisible || !FActiveList) return;
    TDataGridColumns* cols = FGrid->Columns();
    if (FCol < 0 || FCol >= cols->Count()) return;
    TColumn* column = cols->GetColumn(FCol);
    TDropListbox* list = FActiveList;
    list->resize(width(), list->height());
    list->setFont(font());
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    list->setPalette(pal);
    // SetItems returns the width the entries need; a column whose dropdown width is 0 keeps that
    // width from then on.
    const int needed = list->SetItems(&column->PickList());
    if (column->DropdownWidth() == 0) column->SetDropdownWidth(needed);
    const int n = list->count();
    const int rows = int(column->DropDownRows());
    // With 10 entries, 8 DropDownRows and item height 16, h = 16*8+4 = 132; with 3 entries, h =
    // 3*16+4 = 52.
    const int h = (n >= rows ? list->ItemHeight() * rows : n * list->ItemHeight()) + 4;
    for (int i = 0; i < n; ++i) {
        // The first entry starting with the typed text, ignoring case, is preselected, so typing
        // "re" preselects "Red".
        if (list->item(i)->text().startsWith(text(), Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            break;
        }
    }
    int w = column->DropdownWidth();
    if (w == 0) w = qMax(list->viewport()->width(), needed);
    // The list is never narrower than the grid column it belongs to.
    w = qMax(w, FGrid->columnWidth(FCol));
    QPoint pos = mapToGlobal(QPoint(0, height()));
    const QScreen* scr = screen();
    // A list that would pass the bottom of the available screen opens above the editor instead.
    if (scr && pos.y() + h > scr->availableGeometry().bottom()) pos = mapToGlobal(QPoint(0, 0)) - QPoint(0, h);
    list->setGeometry(pos.x(), pos.y(), w, h);
    if (list->currentItem()) list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtTop);
    list->show();
    FListVisible = true;
    update();
    // Focus stays in the editor, so keys go through DoDropDownKeys while the list is open.
    setFocus();
}

void TDataGridInplaceEdit::CloseUp(bool Accept) {
    if (!FListVisible) return;
    // A grab left over from a button drag is released so the mouse works elsewhere again.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    QString value;
    // The chosen value is read before the list is hidden.
    const bool taken = FActiveList && FActiveList->currentRow() >= 0;
    if (taken) value = FActiveList->SelectedValue();
    if (FActiveList) FActiveList->hide();
    FListVisible = false;
    FTracking = false;
    FPressed = false;
    update();
    // Taking an entry needs a current row and either edit permission or a writable editor;
    // setModified lets a later UpdateCellValue report it.
    if (Accept && taken && (FGrid->CanEditModify() || !isReadOnly())) {
        SetCellText(value);
        setModified(true);
        selectAll();
    }
}

bool TDataGridInplaceEdit::DoDropDownKeys(QKeyEvent* e) {
    const int key = e->key();
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Return and Enter accept the open list, Escape closes it without taking; Alt with these keys
    // goes on to the rest of the handling.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && FListVisible && !alt) {
        CloseUp(key != Qt::Key_Escape);
        return true;
    }
    // Alt+Up and Alt+Down toggle the list, and a close this way accepts the entry.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
        if (FListVisible) CloseUp(true);
        else DropDown();
        return true;
    }
    if (FListVisible && FActiveList) {
        // While the list is open, all other keys go to it, so arrows move its selection instead of
        // the text cursor.
        QCoreApplication::sendEvent(FActiveList, e);
        return true;
    }
    return false;
}

bool TDataGridInplaceEdit::event(QEvent* e) {
    // Tab and Shift+Tab belong to the grid's cell navigation, not the focus chain.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // QWidget::event would otherwise use Tab for focus change before keyPressEvent saw it.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TDataGridInplaceEdit::keyPressEvent(QKeyEvent* e) {
    RunAction([&] { keyPressEventImpl(e); });
}

void TDataGridInplaceEdit::keyPressEventImpl(QKeyEvent* e) {
    if (!FGrid || FGrid->FDestroying) return;
    // Keys the pick list used stop here.
    if (FEditStyle == TEditStyle::PickList && DoDropDownKeys(e)) return;
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Ctrl+Return in an ellipsis editor acts like a click on its button.
    if (FEditStyle == TEditStyle::Ellipsis && (key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ControlModifier)) {
        FGrid->EditButtonClick();
        return;
    }
    const bool navigation = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                            key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left ||
                            key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Navigation keys commit unbound text before the grid moves; UpdateCellValue does nothing when
    // bound.
    if (navigation) UpdateCellValue();
    // The grid gets first claim on row keys, as IsRowKey reports them.
    if (FGrid->IsRowKey(key, mods)) {
        FGrid->KeyDown(e);
        return;
    }
    // Keys that leave the cell go to the grid.
    const bool leaves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down ||
                        key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                        ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & Qt::ControlModifier)) ||
                        (key == Qt::Key_Left && cursorPosition() == 0 && !hasSelectedText()) ||
                        (key == Qt::Key_Right && cursorPosition() == text().size() && !hasSelectedText());
    // Left and Right leave the cell only at the text's edge with no selection, so inside the text
    // they still move the cursor.
    if (leaves) {
        FGrid->KeyDown(e);
        return;
    }
    // Bound, Escape drops the editor through the grid without touching the cell.
    if (key == Qt::Key_Escape && bound()) {
        // The cell keeps the model's value; nothing typed here reaches it.
        FGrid->RevertEditor();
        return;
    }
    if (key == Qt::Key_Escape) {
        // Back to the last committed text.
        if (isModified() || text() != FLastText) {
            SetCellText(FLastText);
            setModified(false);
        }
        if (!(FGrid->Options() & goAlwaysShowEditor)) FGrid->HideEditor();
        else selectAll();
        return;
    }
    const QString t = e->text();
    // Only a key that carries text goes through KeyPress.
    if (!t.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier) && t[0].isPrint())) {
        QChar c = t[0];
        const QChar original = c;
        if (!KeyPress(c)) return;
        // The grid may swap the character; the replacement is inserted and sent on here, and the
        // original key is not passed on.
        if (c != original) {
            insert(QString(c));
            setModified(true);
            if (FCol >= 0 && bound()) FGrid->EditorTextChanged(this);
            else if (FCol >= 0) FGrid->SetEditText(FCol, FRow, text());
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

bool TDataGridInplaceEdit::KeyPress(QChar& key) {
    FGrid->KeyPress(key);
    // The grid's KeyPress can clear the character to swallow it.
    if (key.isNull()) return false;
    const ushort k = key.unicode();
    // A printable character the grid does not accept beeps and is dropped.
    if (key.isPrint() && !FGrid->CanEditAcceptKey(key)) {
        QApplication::beep();
        return false;
    }
    // Tab and Escape characters never reach the text; their keys were handled before this point.
    if (k == ccTab || k == ccEscape) return false;
    if (k == ccReturn || k == ccLineFeed) {
        // Return toggles the selection: with all text selected it collapses to the end, otherwise
        // it selects everything.
        if (!text().isEmpty() && selectedText() == text()) {
            deselect();
            end(false);
        } else {
            selectAll();
        }
        return false;
    }
    // Control characters other than the three below pass through without needing edit permission.
    if (k < 32 && k != 8 && k != 22 && k != 24) return true;
    if (!FGrid->CanEditModify()) return false;
    if (k < 32) return true;  // backspace, paste and cut work on the selection as usual
    // In a read-only pick list, typing jumps to the first entry whose first letter matches,
    // ignoring case, and puts it in the cell.
    if (FEditStyle == TEditStyle::PickList && isReadOnly()) {
        TColumn* column = FGrid->Columns()->GetColumn(FCol);
        if (!FListVisible) FPickList->SetItems(&column->PickList());
        for (int i = 0; i < FPickList->count(); ++i) {
            const QString entry = FPickList->item(i)->text();
            // Empty entries are skipped, and when no entry matches, the key goes on to the
            // read-only line edit, which ignores it.
            if (!entry.isEmpty() && entry[0].toUpper() == key.toUpper()) {
                FPickList->setCurrentRow(i);
                // The cell takes what choosing the entry from the list would give.
                SetCellText(FPickList->SelectedValue());
                setModified(true);
                selectAll();
                return false;
            }
        }
        return true;
    }
    // Typed characters are appended to the cell text.
    if (hasSelectedText()) del();
    // With any selection deleted and the cursor moved to the end, typing "3" into "12" with the
    // cursor at 0 gives "123".
    end(false);
    return true;
}

void TDataGridInplaceEdit::focusOutEvent(QFocusEvent* e) {
    RunAction([&] { focusOutEventImpl(e); });
}

void TDataGridInplaceEdit::focusOutEventImpl(QFocusEvent* e) {
    // The base handler runs first so the line edit's own focus state is settled before the grid is
    // told.
    QLineEdit::focusOutEvent(e);
    if (!FGrid || FGrid->FDestroying) return;
    if (FListVisible) CloseUp(false);
    if (bound()) {
        FGrid->EditorFocusLeft(this, e->reason());
        return;
    }
    UpdateCellValue();
    // Switching windows or opening a popup, such as this editor's list, keeps the editor open.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    QWidget* to = QApplication::focusWidget();
    // The editor is hidden only when focus goes outside the grid and this is still the grid's open
    // editor.
    if (to && to != FGrid && !FGrid->isAncestorOf(to) && FGrid->InplaceEditor() == this) FGrid->HideEditor();
}

void TDataGridInplaceEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    if (FEditStyle == TEditStyle::Plain) return;
    QPainter p(this);
    const QRect r = ButtonRect();
    const QPalette& pal = palette();
    // The button looks pressed while held or while its list is open.
    const bool sunken = FPressed || (FEditStyle == TEditStyle::PickList && FListVisible);
    // A small push button of its own: the style's bevels add margins that do
    // not fit a button as narrow as a scroll bar.
    p.fillRect(r, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(sunken ? pal.color(QPalette::Mid) : pal.color(QPalette::Light));
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    const int shift = sunken ? 1 : 0;
    if (FEditStyle == TEditStyle::Ellipsis) {
        // Three dots two dot sides apart across the middle.
        const int side = qMax(1, height() / 8);
        // With height 16, side is 2 and total is 3*2 + 4*2 = 14.
        const int total = 3 * side + 2 * 2 * side;
        // In a 16-pixel button this starts at left+1, and the dots fall at x, x+6 and x+12 with 4
        // pixels between them.
        int x = r.left() + (r.width() - total + 1) / 2 + shift;
        const int y = r.top() + (r.height() - side) / 2 + shift;
        for (int i = 0; i < 3; ++i, x += 3 * side) p.fillRect(QRect(x, y, side, side), Qt::black);
    } else {
        QStyleOption arrow;
        arrow.initFrom(this);
        // Without a list the arrow is drawn disabled.
        if (!FActiveList) arrow.state &= ~QStyle::State_Enabled;
        // A 16 by 20 button gets an 8-pixel arrow; small buttons still get at least 5.
        const int a = qMax(5, qMin(r.width(), r.height()) / 2);
        arrow.rect = QRect(r.left() + (r.width() - a) / 2 + shift, r.top() + (r.height() - a) / 2 + shift, a, a);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
    }
}

void TDataGridInplaceEdit::mousePressEvent(QMouseEvent* e) {
    RunAction([&] { mousePressEventImpl(e); });
}

void TDataGridInplaceEdit::mousePressEventImpl(QMouseEvent* e) {
    // A left click on the button closes an open list without taking, or starts a press and opens
    // the list.
    if (e->button() == Qt::LeftButton && FEditStyle != TEditStyle::Plain && ButtonRect().contains(e->position().toPoint())) {
        if (FListVisible) {
            CloseUp(false);
        } else {
            // FTracking marks a press that began on the button, so later moves may drag into the
            // list.
            FTracking = true;
            FPressed = true;
            update();
            if (FActiveList) DropDown();
        }
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TDataGridInplaceEdit::mouseMoveEvent(QMouseEvent* e) {
    RunAction([&] { mouseMoveEventImpl(e); });
}

void TDataGridInplaceEdit::mouseMoveEventImpl(QMouseEvent* e) {
    // Over the button the cursor is an arrow, over the text an I-beam.
    const bool overButton = FEditStyle != TEditStyle::Plain && ButtonRect().contains(e->position().toPoint());
    if (overButton) setCursor(Qt::ArrowCursor);
    else setCursor(Qt::IBeamCursor);
    // While tracking, the button follows the pointer, sunken only while the pointer is over it.
    if (FTracking) {
        if (FListVisible && FActiveList) {
            const QPoint g = e->globalPosition().toPoint();
            if (FActiveList->geometry().contains(g)) {
                // Dragging from the button into the list picks entries as it moves.
                FTracking = false;
                FPressed = false;
                update();
                const QPoint lp = FActiveList->viewport()->mapFromGlobal(g);
                const QModelIndex idx = FActiveList->indexAt(lp);
                if (idx.isValid()) FActiveList->setCurrentIndex(idx);
                return;
            }
        }
        // A redraw happens only when the pressed look actually changes.
        const bool pressed = overButton;
        if (pressed != FPressed) {
            FPressed = pressed;
            update();
        }
        return;
    }
    // With the left button held after tracking ended, moving over the list keeps highlighting the
    // entry under the pointer.
    if (FListVisible && FActiveList && (e->buttons() & Qt::LeftButton)) {
        const QPoint g = e->globalPosition().toPoint();
        const QModelIndex idx = FActiveList->indexAt(FActiveList->viewport()->mapFromGlobal(g));
        if (idx.isValid()) FActiveList->setCurrentIndex(idx);
        return;
    }
    QLineEdit::mouseMoveEvent(e);
}

void TDataGridInplaceEdit::mouseReleaseEvent(QMouseEvent* e) {
    RunAction([&] { mouseReleaseEventImpl(e); });
}

void TDataGridInplaceEdit::mouseReleaseEventImpl(QMouseEvent* e) {
    // The flags are kept before reset because the checks below depend on how the press started.
    const bool wasPressed = FPressed;
    const bool wasTracking = FTracking;
    if (FTracking || FPressed) {
        FTracking = false;
        FPressed = false;
        update();
    }
    // An ellipsis click counts only when both the press and the release are on the button.
    if (e->button() == Qt::LeftButton && FEditStyle == TEditStyle::Ellipsis && wasPressed && ButtonRect().contains(e->position().toPoint())) {
        FGrid->EditButtonClick();
        return;
    }
    // After a plain click on the button, tracking is still set, so the list stays open for a later
    // choice.
    if (FListVisible && FActiveList && !wasTracking) {
        // A drag that ended in the list chooses the entry under the pointer.
        const QPoint g = e->globalPosition().toPoint();
        if (FActiveList->geometry().contains(g)) {
            const QModelIndex idx = FActiveList->indexAt(FActiveList->viewport()->mapFromGlobal(g));
            if (idx.isValid()) FActiveList->setCurrentIndex(idx);
            CloseUp(true);
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TDataGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    RunAction([&] { mouseDoubleClickEventImpl(e); });
}

void TDataGridInplaceEdit::mouseDoubleClickEventImpl(QMouseEvent* e) {
    if (FEditStyle != TEditStyle::Plain && ButtonRect().contains(e->position().toPoint())) {
        // Double clicks on the button act only in read-only editors; in writable ones the single
        // press already acted.
        if (isReadOnly() && e->button() == Qt::LeftButton) {
            if (FEditStyle == TEditStyle::Ellipsis) FGrid->EditButtonClick();
            else if (FListVisible) CloseUp(false);
            else DropDown();
        }
        return;
    }
    QLineEdit::mouseDoubleClickEvent(e);
}

bool TDataGridInplaceEdit::eventFilter(QObject* watched, QEvent* e) {
    if (FPickList && watched == FPickList->viewport()) {
        // Only releases on the list viewport are taken, and they stop there.
        if (e->type() == QEvent::MouseButtonRelease) {
            ListMouseUp(static_cast<QMouseEvent*>(e));
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, e);
}

void TDataGridInplaceEdit::ListMouseUp(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // A release outside the viewport closes the list without taking an entry.
    const bool inside = FPickList->viewport()->rect().contains(p);
    if (inside) {
        const QModelIndex idx = FPickList->indexAt(p);
        if (idx.isValid()) FPickList->setCurrentIndex(idx);
    }
    CloseUp(inside);
}
