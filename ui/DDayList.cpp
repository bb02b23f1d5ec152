#include "DDayList.h"

#include "DataMgr.h"
#include "DayText.h"
#include "Drawing.h"
#include "MessageBox.h"
#include "PlanEdits.h"
#include "TextRules.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int WHEEL_NOTCH = 120;

// Text boxes of a row at the design's size, relative to the slot's left and top (GDI boxes:
// right/bottom excluded).
constexpr int DATE_COLUMN = 70;   // year and date column width
constexpr int HEADLINE_RIGHT = 270;
constexpr int UPPER_LINE = 14;    // height of the year and headline line
constexpr int BELL_SIZE = 9;      // the mark of a record with an alarm, in the top right corner

// A row is a few hundred pixels wide. Laying out more of a text than could ever show there
// only costs time: a megabyte-long title took half a second a repaint, and came out garbled.
constexpr qsizetype SHOWN_TEXT_MAX = 512;

QRect SlotBox(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

QString Shown(const QString& text)
{
    return LeftWhole(text, SHOWN_TEXT_MAX);
}

// A small bell in `box`: the dome, its rim and the clapper.
void DrawBell(QPainter& painter, const QRectF& box, QRgb color)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath bell;
    bell.moveTo(box.left(), box.top() + h * 0.8);
    bell.cubicTo(box.left() + w * 0.15, box.top() + h * 0.6, box.left() + w * 0.1,
                 box.top(), box.center().x(), box.top());
    bell.cubicTo(box.right() - w * 0.1, box.top(), box.right() - w * 0.15,
                 box.top() + h * 0.6, box.right(), box.top() + h * 0.8);
    bell.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(color));
    painter.drawPath(bell);
    painter.drawEllipse(QPointF(box.center().x(), box.bottom() - h * 0.1), w * 0.15, h * 0.12);
    painter.restore();
}

// Paints a record's row through the list's own drawing, so that the view's items and the
// list's empty slots look alike.
class RowDelegate : public QAbstractItemDelegate
{
public:
    explicit RowDelegate(CDDayList* list) : QAbstractItemDelegate(list), list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        list->DrawRow(*painter, option.rect, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), list->RowHeight());
    }

private:
    CDDayList* list;
};

} // namespace

CDDayList::CDDayList(QWidget* parent)
    : QListView(parent)
    , smallFont(CreateUiFont(-12))
    , largeFont(CreateUiFont(-20))
    , mediumFont(CreateUiFont(-16))
    , innerRect(0, 0, 0, 0)
{
    setObjectName(QStringLiteral("DDayList"));
    setAccessibleName(tr("기념일 목록"));
    // The rows are the whole widget: no frame, no scroll bars, no scrolled canvas.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // Tab leaves the list; inside it the arrows, Home, End and the page keys move.
    setTabKeyNavigation(false);
    setItemDelegate(new RowDelegate(this));
    setModel(&model);
    // The view tells assistive technology of changed tables in terms the desktop's bridge does
    // not pass on; a row come or gone is said as a child added or removed, which it does.
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                TellReader(QAccessible::ObjectCreated, first, last);
            });
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                TellReader(QAccessible::ObjectDestroyed, first, last);
            });
    // Hover without polling: move events with no button down, and leaveEvent.
    setMouseTracking(true);
    // Tab reaches the list: the arrows select a row, Enter edits it, Delete deletes it.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers every pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    buttons.AddButton(EDIT_BUTTON_ID, tr("편집"));
}

CDDayList::~CDDayList()
{
    // The editor is a child: gone before the model and the store it reads.
    editor.reset();
}

void CDDayList::SetStore(const CDataMgr* shown, IPlanEdits* taker)
{
    store = shown;
    edits = taker;
    model.SetStore(shown);
}

int CDDayList::Count() const
{
    return model.rowCount();
}

int CDDayList::Scaled(int pixels) const
{
    return int(std::lround(pixels * look.FontScale()));
}

int CDDayList::RowHeight() const
{
    return Scaled(ROW_HEIGHT);
}

std::optional<QRect> CDDayList::GetRowRect(int index) const
{
    const int k = index - firstVisible;
    if (k < 0)
        return std::nullopt;
    const int top = ROW_LEFT + (RowHeight() + ROW_GAP) * k;
    // Only the first slot exists regardless of the list's height.
    if (k >= 1 && top > innerRect.y() + innerRect.height())
        return std::nullopt;
    const int right = innerRect.x() + innerRect.width() - 2;
    return SlotBox(ROW_LEFT, top, right, top + RowHeight());
}

int CDDayList::HitTestRow(const QPoint& point) const
{
    for (int index = firstVisible;; ++index) {
        const std::optional<QRect> slot = GetRowRect(index);
        if (!slot)
            return -1;
        if (CRectBtn::RectContains(*slot, point))
            return index;
    }
}

RowTexts CDDayList::RowTextsFor(const DDayItem& item)
{
    return RowTextsFor(item, ListColoursFor(false));
}

RowTexts CDDayList::RowTextsFor(const DDayItem& item, const ListColours& colours)
{
    RowTexts texts;
    texts.year = {tr("%1년", "the year line of a row").arg(int(item.nextYear), 4), colours.text};
    // One-pass arg() so a category containing "%1" is shown as typed; without a category the
    // line begins with the count.
    const QString count = CountText(item);
    texts.headline.text = item.type.isEmpty()
                              ? QStringLiteral("(%1)").arg(count)
                              : QStringLiteral("%1 (%2)").arg(Shown(item.type), count);
    if (item.lunar)
        texts.headline.text +=
            QLatin1Char(' ') + LunarDateText(item.month, item.day, item.nextInLeap);
    texts.headline.color = colours.text;
    texts.date = {QStringLiteral("%1/%2").arg(int(item.nextMonth)).arg(int(item.nextDay)),
                  colours.date};
    const QRgb titleColor = item.daysLeft < 0    ? colours.titlePast
                            : item.daysLeft <= 4 ? colours.titleSoon
                                                 : colours.title;
    texts.title = {Shown(item.title), titleColor};
    return texts;
}

QRect CDDayList::EditButtonRect(const QRect& slot) const
{
    const int right = slot.x() + slot.width();
    const int top = slot.y() + Scaled(5);
    return SlotBox(right - 70, top, right - 20, top + 30);
}

int CDDayList::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

bool CDDayList::Highlighted(int index) const
{
    return index == hoverIndex || (index >= 0 && index == SelectedIndex());
}

void CDDayList::PlaceEditButton()
{
    const int on = hoverIndex >= 0 && hoverIndex < Count() ? hoverIndex : SelectedIndex();
    const std::optional<QRect> slot = on >= 0 ? GetRowRect(on) : std::nullopt;
    buttons.SetButtonRect(EDIT_BUTTON_ID, slot ? EditButtonRect(*slot) : QRect(0, 0, 0, 0));
}

void CDDayList::DrawRow(QPainter& painter, const QRect& slot, int index)
{
    const ListColours& colours = ListColoursFor(look.highContrast);
    const int innerBottom = innerRect.y() + innerRect.height();
    QRect clip = slot;
    if (clip.y() + clip.height() > innerBottom)
        clip.setHeight(std::max(0, innerBottom - clip.y()));

    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);

    const std::optional<DDayItem> item =
        store && index >= 0 && index < Count() ? store->GetItem(index) : std::nullopt;
    const bool highlighted = Highlighted(index);
    if (highlighted) {
        FillGradientRect(painter, slot, colours.highlightTop, colours.highlightBottom);
        DrawFrameRect(painter, slot, colours.highlightFrame);
    } else {
        painter.fillRect(slot, QColor::fromRgba(colours.fill));
    }
    // An empty list says how to begin without waiting for the pointer to find out.
    if (!item && (highlighted || (Count() == 0 && index == 0)))
        DrawCenteredText(painter, slot, tr("(클릭시 신규 추가)"), colours.newHint,
                         Scaled(NEW_HINT_POINTS));

    if (item) {
        const RowTexts texts = RowTextsFor(*item, colours);
        const int l = slot.x();
        const int t = slot.y();
        const int r = slot.x() + slot.width();
        const int b = slot.y() + slot.height();
        const int dateColumn = l + Scaled(DATE_COLUMN);
        const int upper = t + Scaled(UPPER_LINE);
        const int centred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
        const int leftAligned = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        const auto draw = [&painter](const QFont& font, const RowLine& line, const QRect& box,
                                     int flags) {
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(line.color));
            painter.drawText(box, flags, line.text);
        };
        draw(smallFont, texts.year, SlotBox(l, t, dateColumn, upper), centred);
        draw(smallFont, texts.headline, SlotBox(dateColumn, t, l + Scaled(HEADLINE_RIGHT), upper),
             leftAligned);
        draw(largeFont, texts.date, SlotBox(l, upper, dateColumn, b), centred);
        draw(mediumFont, texts.title, SlotBox(dateColumn, upper, r - 2, b), leftAligned);
        if (item->alarm) {
            const int bell = Scaled(BELL_SIZE);
            DrawBell(painter, QRectF(r - 4 - bell, t + 3, bell, bell), colours.text);
        }
        if (highlighted) {
            buttons.SetButtonRect(EDIT_BUTTON_ID, EditButtonRect(slot));
            buttons.DrawAll(painter);
        }
    }
    painter.restore();
}

void CDDayList::paintEvent(QPaintEvent* /*event*/)
{
    const ListColours& colours = ListColoursFor(look.highContrast);
    GraphicsFromDC painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, QColor::fromRgba(colours.fill));

    DrawFrameRect(painter, client, colours.border);

    if (innerRect.width() <= 0 || innerRect.height() <= 0)
        return;
    if (loading) {
        if (const std::optional<QRect> slot = GetRowRect(firstVisible))
            DrawCenteredText(painter, *slot, tr("불러오는 중…"), colours.text,
                             Scaled(NEW_HINT_POINTS));
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int index = firstVisible;; ++index) {
        const std::optional<QRect> slot = GetRowRect(index);
        if (!slot)
            break;
        if (index < Count()) {
            option.rect = *slot;
            itemDelegate()->paint(&painter, option, model.index(index));
        } else {
            DrawRow(painter, *slot, index);
        }
    }
    PlaceEditButton();
}

void CDDayList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    PlaceEditor();
    innerRect = rect().adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN);
}

void CDDayList::moveEvent(QMoveEvent* event)
{
    QListView::moveEvent(event);
    PlaceEditor();
}

void CDDayList::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (editor) {
        editor->show();
        editor->raise();
    }
}

void CDDayList::hideEvent(QHideEvent* event)
{
    QListView::hideEvent(event);
    // Hidden with the list (the settings page takes its place), shown again with it.
    if (editor && !event->spontaneous())
        editor->hide();
}

QWidget* CDDayList::EditorParent()
{
    // Beside the list, not inside it: a screen reader finds the list's children only among
    // its rows, and the form must be found as the dialog it is.
    return parentWidget() ? parentWidget() : this;
}

void CDDayList::PlaceEditor()
{
    if (editor)
        editor->setGeometry(editor->parentWidget() == this ? rect() : geometry());
}

void CDDayList::Repaint()
{
    PlaceEditButton();
    viewport()->update();
}

void CDDayList::RepaintSlot(int index)
{
    if (index < 0)
        return;
    if (const std::optional<QRect> slot = GetRowRect(index))
        viewport()->update(*slot);
}

void CDDayList::mouseMoveEvent(QMouseEvent* event)
{
    const int hit = HitTestRow(event->position().toPoint());
    if (hit >= 0 && hit != hoverIndex) {
        const int old = std::exchange(hoverIndex, hit);
        RepaintSlot(old);
        RepaintSlot(hoverIndex);
        PlaceEditButton();
    }
    event->accept();
}

void CDDayList::leaveEvent(QEvent* event)
{
    // Only the mouse's highlight goes: the keyboard's selection stays where it was.
    const int old = std::exchange(hoverIndex, -1);
    RepaintSlot(old);
    PlaceEditButton();
    QListView::leaveEvent(event);
}

void CDDayList::mousePressEvent(QMouseEvent* event)
{
    // The view's own press would start rubber bands and drags; a press here selects the row,
    // or acts.
    event->accept();
    if (event->button() != Qt::LeftButton || !edits)
        return;
    const QPoint point = event->position().toPoint();
    const int index = HitTestRow(point);
    if (index < 0 || index >= Count()) {
        OpenEditor(index);
        return;
    }
    const std::optional<QRect> slot = GetRowRect(index);
    const bool onButton = Highlighted(index) && slot &&
                          CRectBtn::RectContains(EditButtonRect(*slot), point);
    Select(index);
    if (onButton)
        OpenEditor(index);
}

void CDDayList::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CDDayList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click does nothing (the view would take it for a press).
    event->accept();
}

void CDDayList::wheelEvent(QWheelEvent* event)
{
    // Touchpads and fine wheels send many small steps: a row for every notch's worth.
    wheelRemainder += event->angleDelta().y();
    const int rows = wheelRemainder / WHEEL_NOTCH;
    wheelRemainder -= rows * WHEEL_NOTCH;
    if (rows != 0)
        ScrollBy(-rows);
    event->accept();
}

int CDDayList::PageRows() const
{
    const int innerBottom = innerRect.y() + innerRect.height();
    const int whole = (innerBottom - ROW_LEFT - RowHeight()) / (RowHeight() + ROW_GAP) + 1;
    return std::max(1, whole);
}

void CDDayList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The selected record; with none, the slot under the mouse (an empty one adds).
        OpenEditor(SelectedIndex() >= 0 ? SelectedIndex() : hoverIndex);
        event->accept();
        return;
    case Qt::Key_Delete:
        AskDelete(SelectedIndex());
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The view moves a page, and the selection with it, in sight; with none selected, the
        // next arrow selects the top row shown.
        const int delta = event->key() == Qt::Key_PageDown ? PageRows() : -PageRows();
        const int selected = SelectedIndex();
        ScrollBy(delta);
        if (selected >= 0)
            Select(selected + delta);
        event->accept();
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        // The selection goes to the first or last record, and the view to the top or to the
        // last record in the top slot.
        QListView::keyPressEvent(event);
        ScrollBy(event->key() == Qt::Key_End ? Count() : -Count());
        event->accept();
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void CDDayList::focusInEvent(QFocusEvent* event)
{
    // The view's own focus-in selects a row on its own: the selection is the person's.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

QRect CDDayList::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    return GetRowRect(index.row()).value_or(QRect());
}

QModelIndex CDDayList::indexAt(const QPoint& point) const
{
    const int hit = HitTestRow(point);
    return hit >= 0 && hit < Count() ? model.index(hit) : QModelIndex();
}

void CDDayList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    int top = firstVisible;
    if (hint == PositionAtTop || row < firstVisible)
        top = row;
    else if (row >= firstVisible + PageRows())
        top = row - PageRows() + 1;
    ScrollBy(top - firstVisible);
}

QModelIndex CDDayList::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/)
{
    const int count = Count();
    if (count == 0)
        return {};
    // From no selection the first row shown is where the arrows begin.
    const int from = SelectedIndex();
    int to = from;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        to = from < 0 ? firstVisible : from - 1;
        break;
    case MoveDown:
    case MoveNext:
        to = from < 0 ? firstVisible : from + 1;
        break;
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = count - 1;
        break;
    default:
        break;
    }
    return to < 0 && from < 0 ? QModelIndex() : model.index(std::clamp(to, 0, count - 1));
}

int CDDayList::verticalOffset() const
{
    return firstVisible * (RowHeight() + ROW_GAP);
}

void CDDayList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QModelIndex at = indexAt(rect.center());
    if (at.isValid())
        selectionModel()->select(at, command);
}

QRegion CDDayList::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QModelIndex& index : selection.indexes())
        region += visualRect(index);
    return region;
}

void CDDayList::updateGeometries()
{
    // The list scrolls by its own firstVisible; the view's scroll bars never move.
    QAbstractItemView::updateGeometries();
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
}

void CDDayList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    spokenSelected = current.data(Qt::AccessibleTextRole).toString();
    RepaintSlot(previous.row());
    RepaintSlot(current.row());
    PlaceEditButton();
}

void CDDayList::TellReader(QAccessible::Event type, int first, int last)
{
    if (!QAccessible::isActive())
        return;
    for (int row = first; row <= last; ++row) {
        QAccessibleEvent said(this, type);
        said.setChild(row);
        QAccessible::updateAccessibility(&said);
    }
}

void CDDayList::Select(int index)
{
    const int count = Count();
    if (count == 0)
        return;
    const QModelIndex at = model.index(std::clamp(index, 0, count - 1));
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
    Repaint();
}

void CDDayList::AskDelete(int index)
{
    if (editor || loading || !store || index < 0 || index >= Count() || !edits)
        return;
    const quint32 id = model.index(index).data(CDDayListModel::RecordIdRole).toUInt();
    const std::optional<DDayItem> item = store->FindItem(id);
    if (!item)
        return;
    // The question names the row the selection is on, and that row is shown.
    scrollTo(model.index(index));
    const QPointer<CDDayList> self(this);
    const bool yes = AskToDelete(this, item->title);
    // A record changed elsewhere meanwhile may be gone: then nothing is deleted.
    if (!self || !yes || !edits->Remove(id))
        return;
    ResetView();
    // The row that took its place is selected, in sight.
    if (Count() > 0)
        Select(std::min(index, Count() - 1));
}

void CDDayList::ScrollBy(int delta)
{
    const int count = Count();
    int next = firstVisible + delta;
    if (next >= count)
        next = count - 1;
    if (next < 0)
        next = 0;
    if (next == firstVisible)
        return;
    firstVisible = next;
    UpdateHoverFromCursor();
    Repaint();
}

void CDDayList::UpdateHoverFromCursor()
{
    const int hit = HitTestRow(mapFromGlobal(QCursor::pos()));
    if (hit >= 0)
        hoverIndex = hit;
}

void CDDayList::RecordsChanged()
{
    const bool anySelected = SelectedIndex() >= 0;
    const quint32 selected =
        anySelected ? currentIndex().data(CDDayListModel::RecordIdRole).toUInt() : 0;
    model.Refresh();
    // A reset forgets the selection: it comes back on its record where that is still shown.
    if (selected != 0 && SelectedIndex() < 0) {
        const QModelIndex again = model.IndexOfId(selected);
        if (again.isValid())
            selectionModel()->setCurrentIndex(again, QItemSelectionModel::ClearAndSelect);
    }
    // The row the reader is on says its new words (its count at midnight); the others are
    // read anew when the reader comes to them.
    const QString spoken = currentIndex().data(Qt::AccessibleTextRole).toString();
    if (SelectedIndex() >= 0 && std::exchange(spokenSelected, spoken) != spoken &&
        QAccessible::isActive()) {
        QAccessibleEvent said(this, QAccessible::NameChanged);
        said.setChild(SelectedIndex());
        QAccessible::updateAccessibility(&said);
    }
    if (firstVisible > 0 && firstVisible >= Count())
        firstVisible = std::max(Count() - 1, 0);
    Repaint();
}

void CDDayList::ResetView()
{
    model.Refresh();
    firstVisible = 0;
    Repaint();
}

void CDDayList::SetLoading(bool on)
{
    // A screen reader, finding no rows yet, says why.
    setAccessibleDescription(on ? tr("불러오는 중…") : QString());
    // Off even when it was never on: the records read meanwhile are shown.
    if (std::exchange(loading, on) != on || !on)
        ResetView();
}

void CDDayList::SetLook(const PanelLook& shown)
{
    if (std::exchange(look, shown) == shown)
        return;
    const qreal scale = look.FontScale();
    CreateUiFont(smallFont, -int(std::lround(12 * scale)));
    CreateUiFont(largeFont, -int(std::lround(20 * scale)));
    CreateUiFont(mediumFont, -int(std::lround(16 * scale)));
    if (editor)
        editor->SetLook(look);
    Repaint();
}

void CDDayList::OpenEditor(int index)
{
    if (loading)
        return;
    if (!editor) {
        auto created = std::make_unique<CDDayEditWnd>(EditorParent());
        connect(created.get(), &CDDayEditWnd::closed, this, &CDDayList::OnEditClosed);
        created->SetStore(store, edits);
        created->mode = index < 0 || index >= Count() ? ModeAdd : ModeEdit;
        created->SetEditId(created->mode == ModeEdit
                               ? model.index(index).data(CDDayListModel::RecordIdRole).toUInt()
                               : 0);
        created->SetLook(look);
        created->Create();
        editor = std::move(created);
        emit editorOpened();
    }
    PlaceEditor();
    editor->show();
    editor->raise();
}

void CDDayList::OnEditClosed(EditResult result)
{
    const quint32 edited = editor ? editor->EditId() : 0;
    if (editor) {
        // Called from inside the editor's own button handler: it must outlive this call.
        CDDayEditWnd* closing = editor.release();
        closing->hide();
        closing->deleteLater();
    }
    if (result != EditResult::Cancelled)
        ResetView();
    // The record just changed is the one selected; an added one is found by the store.
    const QModelIndex again = model.IndexOfId(edited);
    if (result == EditResult::Updated && again.isValid())
        Select(again.row());
    setFocus(Qt::OtherFocusReason);
    emit editorClosed();
}
