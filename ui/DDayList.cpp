#include "DDayList.h"

#include "DDayListAccessible.h"
#include "DataMgr.h"
#include "DayText.h"
#include "Drawing.h"
#include "Language.h"
#include "MessageBox.h"
#include "PlanEdits.h"
#include "TextRules.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr int WHEEL_NOTCH = 120;

// Text boxes of a row, relative to the slot's left and top (GDI boxes: right/bottom excluded).
constexpr int DATE_COLUMN = 70;   // year and date column width
constexpr int HEADLINE_RIGHT = 270;
constexpr int UPPER_LINE = 14;    // height of the year and headline line

// A row is a few hundred pixels wide. Laying out more of a text than could ever show there
// only costs time: a megabyte-long title took half a second a repaint, and came out garbled.
constexpr qsizetype SHOWN_TEXT_MAX = 512;

QRect Box(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

QString Shown(const QString& text)
{
    return LeftWhole(text, SHOWN_TEXT_MAX);
}

} // namespace

CDDayList::CDDayList(QWidget* parent)
    : QWidget(parent)
    , smallFont(CreateUiFont(-12))
    , largeFont(CreateUiFont(-20))
    , mediumFont(CreateUiFont(-16))
    , innerRect(0, 0, 0, 0)
{
    setObjectName(QStringLiteral("DDayList"));
    CDDayListAccessible::Install();
    // Hover without polling: move events with no button down, and leaveEvent.
    setMouseTracking(true);
    // Tab reaches the list: Up and Down select a row, Enter edits it, Delete deletes it.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    buttons.AddButton(EDIT_BUTTON_ID, tr("편집"));
}

CDDayList::~CDDayList() = default;

int CDDayList::Count() const
{
    return store ? int(store->GetCount()) : 0;
}

std::optional<QRect> CDDayList::GetRowRect(int index) const
{
    const int k = index - firstVisible;
    if (k < 0)
        return std::nullopt;
    const int top = ROW_LEFT + ROW_STEP * k;
    // Only the first slot exists regardless of the list's height.
    if (k >= 1 && top > innerRect.y() + innerRect.height())
        return std::nullopt;
    const int right = innerRect.x() + innerRect.width() - 2;
    return Box(ROW_LEFT, top, right, top + ROW_HEIGHT);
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
    RowTexts texts;
    texts.year = {tr("%1년", "the year line of a row").arg(int(item.nextYear), 4), TEXT_COLOR};
    const QString count = CountText(item);
    // One-pass arg() so a category containing "%1" is shown as typed.
    texts.headline.text =
        item.lunar ? QStringLiteral("%1 (%2) %3")
                         .arg(Shown(item.type), count,
                              LunarDateText(item.month, item.day, item.nextInLeap))
                   : QStringLiteral("%1 (%2)").arg(Shown(item.type), count);
    texts.headline.color = TEXT_COLOR;
    texts.date = {QStringLiteral("%1/%2").arg(int(item.nextMonth)).arg(int(item.nextDay)),
                  DATE_COLOR};
    const QRgb titleColor = item.daysLeft < 0   ? TITLE_PAST_COLOR
                            : item.daysLeft <= 4 ? TITLE_SOON_COLOR
                                                 : TITLE_COLOR;
    texts.title = {Shown(item.title), titleColor};
    return texts;
}

QString CDDayList::AccessibleRowName(const DDayItem& item)
{
    const QDate next(item.nextYear, item.nextMonth, item.nextDay);
    return QStringLiteral("%1, %2, %3")
        .arg(Shown(item.title), CountText(item),
             InterfaceLocale().toString(next, tr("M월 d일", "a row's day, as a date format")));
}

QRect CDDayList::EditButtonRect(const QRect& slot)
{
    const int right = slot.x() + slot.width();
    return Box(right - 70, slot.y() + 5, right - 20, slot.y() + 35);
}

void CDDayList::PlaceEditButton()
{
    const std::optional<QRect> slot =
        hoverIndex >= 0 && hoverIndex < Count() ? GetRowRect(hoverIndex) : std::nullopt;
    buttons.SetButtonRect(EDIT_BUTTON_ID, slot ? EditButtonRect(*slot) : QRect(0, 0, 0, 0));
}

void CDDayList::DrawRow(QPainter& painter, const QRect& slot, int index)
{
    const int innerBottom = innerRect.y() + innerRect.height();
    QRect clip = slot;
    if (clip.y() + clip.height() > innerBottom)
        clip.setHeight(std::max(0, innerBottom - clip.y()));

    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);

    const bool isItem = index >= 0 && index < Count();
    const bool highlighted = index == hoverIndex;
    if (highlighted) {
        FillGradientRect(painter, slot, HIGHLIGHT_TOP, HIGHLIGHT_BOTTOM);
        DrawFrameRect(painter, slot, HIGHLIGHT_FRAME);
    } else {
        painter.fillRect(slot, QColor::fromRgba(FILL_COLOR));
    }
    // An empty list says how to begin without waiting for the pointer to find out.
    if (!isItem && (highlighted || (Count() == 0 && index == 0)))
        DrawCenteredText(painter, slot, tr("(클릭시 신규 추가)"), NEW_HINT_COLOR, NEW_HINT_POINTS);

    if (isItem) {
        const RowTexts texts = RowTextsFor(*store->GetItem(index));
        const int l = slot.x();
        const int t = slot.y();
        const int r = slot.x() + slot.width();
        const int centred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
        const int leftAligned = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        const auto draw = [&painter](const QFont& font, const RowLine& line, const QRect& box,
                                     int flags) {
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(line.color));
            painter.drawText(box, flags, line.text);
        };
        draw(smallFont, texts.year, Box(l, t, l + DATE_COLUMN, t + UPPER_LINE), centred);
        draw(smallFont, texts.headline,
             Box(l + DATE_COLUMN, t, l + HEADLINE_RIGHT, t + UPPER_LINE), leftAligned);
        draw(largeFont, texts.date, Box(l, t + UPPER_LINE, l + DATE_COLUMN, t + ROW_HEIGHT),
             centred);
        draw(mediumFont, texts.title,
             Box(l + DATE_COLUMN, t + UPPER_LINE, r - 2, t + ROW_HEIGHT), leftAligned);

        if (highlighted) {
            buttons.SetButtonRect(EDIT_BUTTON_ID, EditButtonRect(slot));
            buttons.DrawAll(painter);
        }
    }
    painter.restore();
}

void CDDayList::paintEvent(QPaintEvent* /*event*/)
{
    GraphicsFromDC painter(this);
    const QRect client = rect();
    painter.fillRect(client, QColor::fromRgba(FILL_COLOR));

    DrawFrameRect(painter, client, BORDER_COLOR);

    if (innerRect.width() <= 0 || innerRect.height() <= 0)
        return;
    painter.fillRect(innerRect, QColor::fromRgba(FILL_COLOR));
    if (loading) {
        if (const std::optional<QRect> slot = GetRowRect(firstVisible))
            DrawCenteredText(painter, *slot, tr("불러오는 중…"), TEXT_COLOR, NEW_HINT_POINTS);
        return;
    }
    for (int index = firstVisible;; ++index) {
        const std::optional<QRect> slot = GetRowRect(index);
        if (!slot)
            break;
        DrawRow(painter, *slot, index);
    }
}

void CDDayList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (editor)
        editor->setGeometry(rect());
    innerRect = rect().adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN);
}

void CDDayList::RepaintSlot(int index)
{
    if (index < 0)
        return;
    if (const std::optional<QRect> slot = GetRowRect(index))
        update(*slot);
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
    QWidget::mouseMoveEvent(event);
}

void CDDayList::leaveEvent(QEvent* event)
{
    const int old = std::exchange(hoverIndex, -1);
    RepaintSlot(old);
    PlaceEditButton();
    QWidget::leaveEvent(event);
}

void CDDayList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && edits) {
        const QPoint point = event->position().toPoint();
        const int index = HitTestRow(point);
        if (index < 0 || index >= Count()) {
            OpenEditor(index);
        } else {
            // The button is only where it is painted: on the highlighted row.
            PlaceEditButton();
            if (buttons.HitTest(point) == EDIT_BUTTON_ID)
                OpenEditor(index);
        }
    }
    QWidget::mousePressEvent(event);
}

void CDDayList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click does nothing (QWidget would treat it as a press).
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
    const int whole = (innerBottom - ROW_LEFT - ROW_HEIGHT) / ROW_STEP + 1;
    return std::max(1, whole);
}

void CDDayList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenEditor(hoverIndex);
        break;
    case Qt::Key_End:
        ScrollBy(Count());
        break;
    case Qt::Key_Home:
        ScrollBy(-Count());
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Count() > 0) {
            // From no selection the first row shown is selected.
            const bool none = hoverIndex < 0 || hoverIndex >= Count();
            Select(none ? firstVisible : hoverIndex + (event->key() == Qt::Key_Down ? 1 : -1));
        }
        break;
    case Qt::Key_Delete:
        AskDelete(hoverIndex);
        break;
    case Qt::Key_PageUp:
        ScrollBy(-PageRows());
        break;
    case Qt::Key_PageDown:
        ScrollBy(+PageRows());
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CDDayList::Select(int index)
{
    const int count = Count();
    hoverIndex = std::clamp(index, 0, std::max(count - 1, 0));
    // The selection stays in sight: the view follows it to the top or bottom whole slot.
    if (hoverIndex < firstVisible)
        firstVisible = hoverIndex;
    else if (hoverIndex >= firstVisible + PageRows())
        firstVisible = hoverIndex - PageRows() + 1;
    PlaceEditButton();
    update();
    // A screen reader says the row that was selected.
    if (QAccessible::isActive()) {
        for (const QAccessible::Event type : {QAccessible::Focus, QAccessible::Selection}) {
            QAccessibleEvent said(this, type);
            said.setChild(hoverIndex);
            QAccessible::updateAccessibility(&said);
        }
    }
    emit selectionChanged(hoverIndex);
}

void CDDayList::AskDelete(int index)
{
    if (editor || loading || !store || index < 0 || index >= Count() || !edits)
        return;
    const quint32 id = store->IdAt(index);
    const QPointer<CDDayList> self(this);
    const bool yes = AskToDelete(this, store->GetItem(index)->title);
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
    PlaceEditButton();
    update();
}

void CDDayList::UpdateHoverFromCursor()
{
    const int hit = HitTestRow(mapFromGlobal(QCursor::pos()));
    if (hit >= 0)
        hoverIndex = hit;
}

void CDDayList::ResetView()
{
    firstVisible = 0;
    PlaceEditButton();
    update();
}

void CDDayList::SetLoading(bool on)
{
    // A screen reader, finding no rows yet, says why.
    setAccessibleDescription(on ? tr("불러오는 중…") : QString());
    if (std::exchange(loading, on) != on)
        ResetView();
}

void CDDayList::SetLook(const PanelLook& shown)
{
    if (std::exchange(look, shown) != shown)
        update();
}

void CDDayList::OpenEditor(int index)
{
    if (loading)
        return;
    if (!editor) {
        auto created = std::make_unique<CDDayEditWnd>(this);
        connect(created.get(), &CDDayEditWnd::closed, this, &CDDayList::OnEditClosed);
        created->SetStore(store, edits);
        created->mode = index < 0 || index >= Count() ? ModeAdd : ModeEdit;
        created->SetEditId(store ? store->IdAt(index) : 0);
        created->Create();
        editor = std::move(created);
        emit editorOpened();
    }
    editor->setGeometry(rect());
    editor->show();
    editor->raise();
}

void CDDayList::OnEditClosed(EditResult result)
{
    if (editor) {
        // Called from inside the editor's own button handler: it must outlive this call.
        CDDayEditWnd* closing = editor.release();
        closing->hide();
        closing->deleteLater();
    }
    if (result != EditResult::Cancelled)
        ResetView();
    setFocus(Qt::OtherFocusReason);
    emit editorClosed();
}
