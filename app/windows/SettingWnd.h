// CSettingWnd: the settings page the panel shows in place of its list — opacity slider,
// start-with-system, tray-icon and calendar-feed check boxes, iCalendar export and import
// buttons, high contrast and text size, language, confirm button, title strip and author
// credit. Laid out from its texts, so it scrolls where the panel is too small for them.
#pragma once

#include "Drawing.h"
#include "Look.h"
#include "RectBtn.h"

#include <QColor>
#include <QFont>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppSettings;
class CPlanKeeper;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpacerItem;

// How the settings page reports to its owner.
class ISettingSink
{
public:
    virtual ~ISettingSink() = default;
    // The transparency percent the slider now asks for (it shows the opacity, 100 minus
    // it): while it moves and on release.
    virtual void OnTransparencyChanged(int value) = 0;
    // High contrast or the text size was chosen; the page already shows itself in it.
    virtual void OnLookChanged(const PanelLook& look) = 0;
    // The user confirmed; the owner is to close the page.
    virtual void OnSettingClosed() = 0;
};

class CSettingWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TITLE_BUTTON_ID = 7;
    static constexpr int CREDIT_BUTTON_ID = 9;
    static constexpr QRgb BACKGROUND = FORM_BACK_COLOR;
    static constexpr QRgb CONTRAST_BACKGROUND = 0xFF000000;
    static constexpr QRgb CONTRAST_TEXT = 0xFFFFFFFF;
    // The slider's least opacity: the panel never goes more transparent than its ceiling.
    static constexpr int LEAST_OPACITY = 5;
    static inline const QString AUTHOR_PAGE_URL =
        QStringLiteral("https://github.com/wendaly/wendaly");

    using UrlOpener = std::function<void(const QUrl&)>;
    // Asks for a calendar file: one to write (`save`) or one to read; empty when none was
    // chosen.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& caption, bool save)>;

    // The keeper's settings hold what the check boxes show and receive what "확인" applies;
    // its records are what the calendar buttons export and import into. It must outlive the
    // page.
    explicit CSettingWnd(CPlanKeeper& keeper, QWidget* parent = nullptr);

    // Not owned; null means the page reports nothing. May be changed at any time.
    void SetSink(ISettingSink* newSink) { sink = newSink; }
    // The transparency the slider starts from at the next Create() (it shows 100 minus it).
    void SetInitialTransparency(int value) { initialTransparency = value; }
    // Paints the page and scales its texts as `look` says; the default look is the design's.
    void SetLook(const PanelLook& newLook);
    const PanelLook& Look() const { return look; }
    // Replaces the browser call of the credit (tests); empty restores it.
    void SetUrlOpener(UrlOpener opener);
    // Replaces the file dialogs of the calendar buttons (tests); empty restores them.
    void SetFileChooser(FileChooser chooser);

    // Opens the page at rect (parent coordinates): the slider at the initial opacity, the
    // start-with-system box as this machine's entry for the program says, the tray box as the
    // settings' TrayIcon says, the feed box as their ICalendarFeed says, the language as their
    // Language says, high contrast and the text size as their look says, nothing reported yet.
    void Create(const QRect& rect);

    // The tray box's tip says whether the desktop has a tray for the icon; the panel tells a
    // tray that comes or goes while the page is open.
    void ShowTrayAvailable(bool available);

    // The controls: null until the page is first opened.
    QSlider* Slider() const { return slider; }
    QCheckBox* CheckBox() const { return checkBox; }
    QCheckBox* TrayBox() const { return trayBox; }
    QCheckBox* FeedBox() const { return feedBox; }
    QPushButton* ExportButton() const { return exportButton; }
    QPushButton* ImportButton() const { return importButton; }
    QComboBox* LanguageCombo() const { return languageCombo; }
    QCheckBox* ContrastBox() const { return contrastBox; }
    // 기본, 시스템 따름, 크게: the TextSize values in their order.
    QComboBox* TextSizeCombo() const { return textSizeCombo; }
    // What scrolls when the page is larger than its room, and the controls on it; null until
    // the page is first opened. The title strip and the credit are drawn on it.
    QScrollArea* ScrollArea() const { return scrollArea; }
    QWidget* Form() const { return form; }
    QPushButton* ConfirmButton() const { return confirmButton; }
    const CRectBtn& Buttons() const { return buttons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MakeControls();
    // The drawn strips as tall as their texts ask, and the room the layout leaves them.
    void LayoutStrips();
    void PaintForm();
    // Mouse events of the form, in its coordinates: hover and the credit's click.
    void TrackHover(const QPoint& point);
    void ClickAt(const QPoint& point);
    int TitleHeight() const;
    int CreditHeight() const;
    ButtonStyle StripStyle() const;
    void ReportLook();
    // The controls that use the records are off while they are being read.
    void ApplyLoading();
    void ReportTransparency(int value);
    void OnConfirm();
    void OnExport();
    void OnImport();
    QString ChooseFile(const QString& caption, bool save);
    // Tells the owner to close the page once the current event is done with.
    void PostClosed();

    CPlanKeeper& keeper;
    AppSettings& settings;
    QFont font;
    PanelLook look;
    ISettingSink* sink = nullptr;
    int initialTransparency = 0;
    UrlOpener urlOpener;
    FileChooser fileChooser;
    QScrollArea* scrollArea = nullptr;
    QWidget* form = nullptr;
    QSpacerItem* stripRoom = nullptr;
    QLabel* sliderLabel = nullptr;
    QSlider* slider = nullptr;
    QCheckBox* checkBox = nullptr;
    QCheckBox* trayBox = nullptr;
    QCheckBox* feedBox = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* importButton = nullptr;
    QComboBox* languageCombo = nullptr;
    QCheckBox* contrastBox = nullptr;
    QLabel* textSizeLabel = nullptr;
    QComboBox* textSizeCombo = nullptr;
    QPushButton* confirmButton = nullptr;
    CRectBtn buttons;
};
