// CSettingWnd: the settings page the panel shows in place of its list — transparency slider,
// start-with-system, tray-icon and calendar-feed check boxes, iCalendar export and import
// buttons, confirm button, title strip and author credit.
#pragma once

#include "Drawing.h"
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
class QPushButton;
class QSlider;

// How the settings page reports to its owner.
class ISettingSink
{
public:
    virtual ~ISettingSink() = default;
    // The slider's position, a transparency percent (0..100): while it moves and on release.
    virtual void OnTransparencyChanged(int value) = 0;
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
    // The slider's starting position at the next Create().
    void SetInitialTransparency(int value) { initialTransparency = value; }
    // Replaces the browser call of the credit (tests); empty restores it.
    void SetUrlOpener(UrlOpener opener);
    // Replaces the file dialogs of the calendar buttons (tests); empty restores them.
    void SetFileChooser(FileChooser chooser);

    // Opens the page at rect (parent coordinates): the slider at the initial transparency, the
    // start-with-system box as this machine's entry for the program says, the tray box as the
    // settings' TrayIcon says, the feed box as their ICalendarFeed says, the language as their
    // Language says, nothing reported yet.
    void Create(const QRect& rect);

    // The controls: null until the page is first opened.
    QSlider* Slider() const { return slider; }
    QCheckBox* CheckBox() const { return checkBox; }
    QCheckBox* TrayBox() const { return trayBox; }
    QCheckBox* FeedBox() const { return feedBox; }
    QPushButton* ExportButton() const { return exportButton; }
    QPushButton* ImportButton() const { return importButton; }
    QComboBox* LanguageCombo() const { return languageCombo; }
    QPushButton* ConfirmButton() const { return confirmButton; }
    const CRectBtn& Buttons() const { return buttons; }

protected:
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
    void LayoutControls();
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
    ISettingSink* sink = nullptr;
    int initialTransparency = 0;
    UrlOpener urlOpener;
    FileChooser fileChooser;
    QSlider* slider = nullptr;
    QCheckBox* checkBox = nullptr;
    QCheckBox* trayBox = nullptr;
    QCheckBox* feedBox = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* importButton = nullptr;
    QComboBox* languageCombo = nullptr;
    QPushButton* confirmButton = nullptr;
    CRectBtn buttons;
};
