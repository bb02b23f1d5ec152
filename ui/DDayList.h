// CDDayList: the scrolling list of anniversaries below the panel's caption, one drawn row per
// record of the store's view, with a hover highlight, an edit button and the editor laid over
// it. It is an item view over CDDayListModel: the keyboard's selection is the view's, apart from
// the mouse's hover, and assistive technology reads its rows, selection and changes.
#pragma once

#include "DDayEditWnd.h"
#include "DDayItem.h"
#include "DDayListModel.h"
#include "Look.h"
#include "RectBtn.h"

#include <QAccessible>
#include <QFont>
#include <QListView>
#include <QRect>
#include <QRgb>
#include <QString>

#include <memory>
#include <optional>

class CDataMgr;
class IPlanEdits;
class QPainter;

// One text line of a row as it is painted.
struct RowLine
{
    QString text;
    QRgb color = 0;
};

// The four lines of an anniversary's row.
struct RowTexts
{
    RowLine year;     // "%4d년" of the next occurrence
    RowLine headline; // category and days left, plus the stored lunar date for a lunar record
    RowLine date;     // month/day of the next occurrence
    RowLine title;    // coloured by days left
};

class CDDayList : public QListView
{
    Q_OBJECT

public:
    static constexpr int EDIT_BUTTON_ID = 5;
    static constexpr int MARGIN = 5;
    static constexpr int ROW_LEFT = 2;
    static constexpr int ROW_HEIGHT = 42; // at the design's text size; rows grow with the text
    static constexpr int ROW_GAP = 2;
    static constexpr int ROW_STEP = ROW_HEIGHT + ROW_GAP;

    // The design's colours (the usual look).
    static constexpr QRgb FILL_COLOR = 0xFF4C96C5;   // background and idle slots
    static constexpr QRgb BORDER_COLOR = 0xFF6D7F75;
    static constexpr QRgb TEXT_COLOR = 0xFFFFFFFF;   // year and headline
    static constexpr QRgb DATE_COLOR = 0xFFF8E54E;
    static constexpr QRgb TITLE_PAST_COLOR = 0xFF4A5963;
    static constexpr QRgb TITLE_SOON_COLOR = 0xFFF8E54E; // 0 to 4 days left
    static constexpr QRgb TITLE_COLOR = 0xFFFFFFFF;      // 5 days or more
    static constexpr QRgb HIGHLIGHT_TOP = 0xFF0068A0;
    static constexpr QRgb HIGHLIGHT_BOTTOM = 0xFF000000;
    static constexpr QRgb HIGHLIGHT_FRAME = 0xFF4C96C5;
    static constexpr QRgb NEW_HINT_COLOR = 0xFFF8E54E;
    static constexpr int NEW_HINT_POINTS = 10;

    explicit CDDayList(QWidget* parent = nullptr);
    ~CDDayList() override;

    // What the list shows and who takes its edits (neither owned); set before it is shown.
    // Clicks are ignored while nobody takes the edits.
    void SetStore(const CDataMgr* shown, IPlanEdits* taker);
    const CDataMgr* Store() const { return store; }

    // Shows the editor over the whole list for view index `index`; an index outside the view
    // adds a new anniversary. While an edit is open it only re-shows and re-sizes the editor.
    // Nothing opens while loading.
    void OpenEditor(int index);
    // While the store's records are still being read the list says so in place of its rows,
    // and nothing is edited or deleted; off shows the records from the top.
    void SetLoading(bool on);
    bool Loading() const { return loading; }
    // Colours and text size of the rows; the rows grow with the text.
    void SetLook(const PanelLook& look);
    const PanelLook& Look() const { return look; }
    // The store's records changed (an edit, a filter, a reload, the counts at midnight): the
    // rows follow, the selection stays on its record, and the view stays within the rows.
    void RecordsChanged();
    // Back to the top, whole list repainted, rows brought up to date; after an edit or a
    // change of the store's filter.
    void ResetView();
    // Moves firstVisible by `delta`, kept within 0..max(count - 1, 0).
    void ScrollBy(int delta);
    // Closes the editor; after any result but a cancel the list shows the records from the
    // top. The keyboard focus comes back to the list, its selection where it was.
    void OnEditClosed(EditResult result);

    // The slot of view index `index`, unclipped; none above firstVisible or below the list.
    std::optional<QRect> GetRowRect(int index) const;
    // The view index whose slot holds the point (may be >= count: an empty slot), or -1.
    int HitTestRow(const QPoint& point) const;
    // Paints one slot: idle or highlighted background, the texts of an anniversary, the
    // edit button on a highlighted row; clipped at innerRect's bottom.
    void DrawRow(QPainter& painter, const QRect& slot, int index);
    // What an anniversary's row shows, in the usual colours or in those given.
    static RowTexts RowTextsFor(const DDayItem& item);
    static RowTexts RowTextsFor(const DDayItem& item, const ListColours& colours);
    // The view index of the selected row (the keyboard's), or -1.
    int SelectedIndex() const;
    // Selects view index `index` (kept within the rows) and keeps it in sight.
    void Select(int index);
    // Rows are this high at the current text size (ROW_HEIGHT at the design's).
    int RowHeight() const;

    // The editor while an edit is open, else null: laid over the list, beside it in its parent.
    CDDayEditWnd* Editor() const { return editor.get(); }
    const CRectBtn& Buttons() const { return buttons; }
    const CDDayListModel& Rows() const { return model; }

    QFont smallFont;
    QFont largeFont;
    QFont mediumFont;
    QRect innerRect;       // the client rectangle less a 5-pixel margin
    int firstVisible = 0;  // the view index in the top slot
    int hoverIndex = -1;   // the slot under the mouse, -1 for none; not the selection

signals:
    // The editor opened over the list, and closed again (after the edit was handed over).
    void editorOpened();
    void editorClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    // The item view's geometry, in the list's own terms: slots, not a scrolled canvas.
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int, int) override {}
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int Count() const;
    // The editor lies over the list as its sibling (as its child when the list has no parent).
    QWidget* EditorParent();
    void PlaceEditor();
    // Asks whether to delete the record of view index `index`, naming it, and deletes it on a
    // yes.
    void AskDelete(int index);
    // How many whole slots the list shows: what PageUp/PageDown move by (at least one).
    int PageRows() const;
    // Re-evaluates the highlight under the cursor after a scroll; no hit leaves it as it was.
    void UpdateHoverFromCursor();
    // Keeps the edit button on the hovered anniversary's row, else on the selected one.
    void PlaceEditButton();
    QRect EditButtonRect(const QRect& slot) const;
    bool Highlighted(int index) const;
    void RepaintSlot(int index);
    void Repaint();
    int Scaled(int pixels) const;
    // Says rows first..last came (ObjectCreated) or are about to go (ObjectDestroyed).
    void TellReader(QAccessible::Event type, int first, int last);

    CDDayListModel model;
    const CDataMgr* store = nullptr;
    IPlanEdits* edits = nullptr;
    std::unique_ptr<CDDayEditWnd> editor;
    CRectBtn buttons;
    bool loading = false;
    PanelLook look;
    int wheelRemainder = 0; // wheel delta not yet worth a row
    QString spokenSelected; // what the reader last heard of the selected row
};
