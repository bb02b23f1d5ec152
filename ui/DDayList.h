// CDDayList: the scrolling list of anniversaries below the panel's caption, one drawn row per
// record of the store's view, with a hover highlight, an edit button and the editor laid over it.
#pragma once

#include "DDayEditWnd.h"
#include "DDayItem.h"
#include "Look.h"
#include "RectBtn.h"

#include <QFont>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QWidget>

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

class CDDayList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int EDIT_BUTTON_ID = 5;
    static constexpr int MARGIN = 5;
    static constexpr int ROW_LEFT = 2;
    static constexpr int ROW_HEIGHT = 42;
    static constexpr int ROW_STEP = 44; // row height plus the 2-pixel gap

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
    // Back to the top, whole list repainted; after an edit or a change of the store's filter.
    void ResetView();
    // Moves firstVisible by `delta`, kept within 0..max(count - 1, 0).
    void ScrollBy(int delta);
    // Closes the editor; after any result but a cancel the list shows the records from the
    // top.
    void OnEditClosed(EditResult result);

    // The slot of view index `index`, unclipped; none above firstVisible or below the list.
    std::optional<QRect> GetRowRect(int index) const;
    // The view index whose slot holds the point (may be >= count: an empty slot), or -1.
    int HitTestRow(const QPoint& point) const;
    // Paints one slot: idle or highlighted background, the texts of an anniversary, the
    // edit button on the highlighted row; clipped at innerRect's bottom.
    void DrawRow(QPainter& painter, const QRect& slot, int index);
    // What an anniversary's row shows.
    static RowTexts RowTextsFor(const DDayItem& item);
    // What a screen reader calls a record's row: "엄마 생신, 12 일, 1월 17일".
    static QString AccessibleRowName(const DDayItem& item);

    // The editor while an edit is open, else null.
    CDDayEditWnd* Editor() const { return editor.get(); }
    const CRectBtn& Buttons() const { return buttons; }

    QFont smallFont;
    QFont largeFont;
    QFont mediumFont;
    QRect innerRect;       // the client rectangle less a 5-pixel margin
    int firstVisible = 0;  // the view index in the top slot
    int hoverIndex = -1;   // the highlighted slot's view index, -1 for none
    // Not owned; must be set before the list is shown. Clicks are ignored while nobody takes
    // the edits.
    const CDataMgr* store = nullptr;
    IPlanEdits* edits = nullptr;

signals:
    // The editor opened over the list, and closed again (after the edit was handed over).
    void editorOpened();
    void editorClosed();
    // Up or Down selected the row of view index `index`.
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Count() const;
    // Highlights view index `index` (kept within the view) and scrolls it into sight.
    void Select(int index);
    // Asks whether to delete the record of view index `index`, and deletes it on a yes.
    void AskDelete(int index);
    // How many whole slots the list shows: what PageUp/PageDown scroll by (at least one).
    int PageRows() const;
    // Re-evaluates the highlight under the cursor after a scroll; no hit leaves it as it was.
    void UpdateHoverFromCursor();
    // Keeps the edit button on the highlighted anniversary's row, nowhere otherwise.
    void PlaceEditButton();
    static QRect EditButtonRect(const QRect& slot);
    void RepaintSlot(int index);

    std::unique_ptr<CDDayEditWnd> editor;
    CRectBtn buttons;
    bool loading = false;
    PanelLook look;
    int wheelRemainder = 0; // wheel delta not yet worth a row
};
