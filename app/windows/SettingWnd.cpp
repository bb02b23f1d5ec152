#include "SettingWnd.h"

#include "AppSettings.h"
#include "Drawing.h"
#include "MessageBox.h"
#include "PlanKeeper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

constexpr int FONT_HEIGHT = -12;
constexpr int TITLE_HEIGHT = 30;
constexpr int CREDIT_TOP = 240;
constexpr int CREDIT_BOTTOM = 300;
// One control a row between the title strip and the credit, the two calendar buttons side
// by side; every one inside the list area of the panel's first size.
const QPoint LABEL_ORIGIN(20, 34);
const QRect SLIDER_RECT(20, 50, 160, 30);
const QRect CHECK_BOX_RECT(20, 80, 250, 30);
const QRect TRAY_BOX_RECT(20, 110, 250, 30);
const QRect FEED_BOX_RECT(20, 140, 250, 30);
// The calendar buttons as wide as their texts ask, side by side from here.
const QRect CALENDAR_ROW(20, 172, 0, 28);
constexpr int BUTTON_GAP = 6;
const QRect CONFIRM_RECT(20, 205, 60, 30);
const QRect LANGUAGE_RECT(90, 205, 170, 30);

const char* const LABEL_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "불투명도 조정");
const char* const TITLE_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "프로그램 설정");
const char* const CREDIT_TEXT =
    QT_TRANSLATE_NOOP("CSettingWnd", "Wendaly 기념일 D-day 위젯\ngithub.com/wendaly/wendaly");
#ifdef Q_OS_WIN
const char* const AUTO_START_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "윈도우 시작 시 자동 실행");
#else
const char* const AUTO_START_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "시스템 시작 시 자동 실행");
#endif
const char* const EXPORT_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "iCalendar로 내보내기…");
const char* const IMPORT_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "iCalendar 가져오기…");
const QString ICALENDAR_FILTER = QStringLiteral("iCalendar (*.ics)");
const char* const AUTO_START_FAILED = QT_TRANSLATE_NOOP(
    "CSettingWnd", "자동 실행을 등록하지 못했습니다. 시작 설정을 바꿀 수 있는지 확인하시기 바랍니다.");
const char* const AUTO_START_REMOVE_FAILED = QT_TRANSLATE_NOOP(
    "CSettingWnd", "자동 실행을 해제하지 못했습니다. 시작 설정을 바꿀 수 있는지 확인하시기 바랍니다.");

} // namespace

CSettingWnd::CSettingWnd(CPlanKeeper& keeper, QWidget* parent)
    : QWidget(parent)
    , keeper(keeper)
    , settings(keeper.Settings())
    , font(CreateUiFont(FONT_HEIGHT))
{
    setObjectName(QStringLiteral("Settingwnd"));
    setMouseTracking(true);
    // The controls lie on the page's colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(BACKGROUND));
    setPalette(pal);

    buttons.AddButton(TITLE_BUTTON_ID, tr(TITLE_TEXT));
    buttons.AddButton(CREDIT_BUTTON_ID, tr(CREDIT_TEXT));
}

void CSettingWnd::SetUrlOpener(UrlOpener opener)
{
    urlOpener = std::move(opener);
}

void CSettingWnd::SetFileChooser(FileChooser chooser)
{
    fileChooser = std::move(chooser);
}

void CSettingWnd::MakeControls()
{
    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 100);
    slider->setFont(font);
    checkBox = new QCheckBox(tr(AUTO_START_TEXT), this);
    checkBox->setFont(font);
    trayBox = new QCheckBox(tr("트레이 아이콘 표시"), this);
    trayBox->setFont(font);
    feedBox = new QCheckBox(tr("캘린더 피드 파일 (wendaly.ics)"), this);
    feedBox->setFont(font);
    feedBox->setToolTip(tr("모든 기념일을 wendal.xml 옆의 wendaly.ics 에 저장할 때마다 "
                           "다시 씁니다. 캘린더 앱에서 이 파일을 구독할 수 있습니다."));
    exportButton = new QPushButton(tr(EXPORT_TEXT), this);
    exportButton->setFont(font);
    importButton = new QPushButton(tr(IMPORT_TEXT), this);
    importButton->setFont(font);
    // The language is read at the start: a change applies at the next one, as its tip says.
    languageCombo = new QComboBox(this);
    languageCombo->setFont(font);
    languageCombo->addItem(tr("언어: 시스템 설정"), QStringLiteral("auto"));
    languageCombo->addItem(tr("한국어", "the language's own name, as it stays"),
                           QStringLiteral("ko"));
    languageCombo->addItem(QStringLiteral("English"), QStringLiteral("en"));
    languageCombo->setToolTip(tr("화면의 언어. 바꾸면 다음에 시작할 때 적용됩니다."));
    languageCombo->setAccessibleName(tr("언어"));
    confirmButton = new QPushButton(tr("확인"), this);
    confirmButton->setFont(font);
    confirmButton->setDefault(true);

    // Every position the user gives reaches the owner at once, and the final one again when
    // the handle is let go.
    connect(slider, &QSlider::valueChanged, this, &CSettingWnd::ReportTransparency);
    connect(slider, &QSlider::sliderReleased, this,
            [this] { ReportTransparency(slider->value()); });
    connect(confirmButton, &QPushButton::clicked, this, &CSettingWnd::OnConfirm);
    connect(exportButton, &QPushButton::clicked, this, &CSettingWnd::OnExport);
    connect(importButton, &QPushButton::clicked, this, &CSettingWnd::OnImport);
    connect(&keeper, &CPlanKeeper::loaded, this, &CSettingWnd::ApplyLoading);
    // Laid out at once: the page may be opened where it already stands, with no resize to come.
    LayoutControls();
}

void CSettingWnd::Create(const QRect& rect)
{
    // Made at the first opening, not with the panel: most starts never show the page.
    if (!slider)
        MakeControls();
    {
        // Placing the handle is no change by the user.
        const QSignalBlocker blocker(slider);
        slider->setValue(initialTransparency);
    }
    // What this machine does: StartOn comes with the synced settings file and may be another
    // machine's choice.
    checkBox->setChecked(settings.AutoStartEntrySet(QCoreApplication::applicationFilePath()));
    trayBox->setChecked(settings.trayIcon);
    trayBox->setToolTip(QSystemTrayIcon::isSystemTrayAvailable()
                            ? QString()
                            : tr("이 데스크톱에는 트레이(알림 영역)가 없어 아이콘이 보이지 "
                                 "않습니다. 설정은 저장됩니다."));
    feedBox->setChecked(settings.icalendarFeed);
    ApplyLoading();
    languageCombo->setCurrentIndex(std::max(0, languageCombo->findData(settings.language)));
    setGeometry(rect);
    show();
    // Keys reach the page (Escape closes it) rather than the list hidden behind it.
    slider->setFocus(Qt::OtherFocusReason);
}

void CSettingWnd::ApplyLoading()
{
    // What reads or writes the records waits for them; the rest of the page works meanwhile.
    const bool loading = keeper.Loading();
    for (QWidget* control : std::initializer_list<QWidget*>{feedBox, exportButton, importButton})
        control->setEnabled(!loading);
    for (QPushButton* button : {exportButton, importButton})
        button->setToolTip(loading ? tr("불러오는 중…") : QString());
}

void CSettingWnd::ReportTransparency(int value)
{
    if (sink)
        sink->OnTransparencyChanged(value);
}

void CSettingWnd::OnConfirm()
{
    settings.trayIcon = trayBox->isChecked();
    // As Create showed it: an unknown value is shown as the system's and kept if not changed.
    if (languageCombo->currentIndex() != std::max(0, languageCombo->findData(settings.language))) {
        settings.language = languageCombo->currentData().toString();
        ShowReport(this, tr("바꾼 언어는 다음에 시작할 때 적용됩니다."),
                   QGuiApplication::applicationDisplayName());
    }
    // Written at once when turned on, not with the next edit; one turned off is left as it
    // is (a calendar may still read it).
    const bool feedTurnedOn = feedBox->isChecked() && !settings.icalendarFeed;
    settings.icalendarFeed = feedBox->isChecked();
    if (feedTurnedOn)
        keeper.WriteFeed();
    if (checkBox->isChecked()) {
        // Only a written entry counts: StartOn must not claim a start that will not happen.
        settings.startOn =
            settings.WriteAutoStartEntry(QCoreApplication::applicationFilePath());
        if (!settings.startOn) {
            checkBox->setChecked(false);
            ShowReport(this, tr(AUTO_START_FAILED), QGuiApplication::applicationDisplayName());
        }
    } else {
        // An entry that could not be removed still starts the program.
        settings.startOn = !settings.RemoveAutoStartEntry();
        if (settings.startOn) {
            checkBox->setChecked(true);
            ShowReport(this, tr(AUTO_START_REMOVE_FAILED),
                       QGuiApplication::applicationDisplayName());
        }
    }
    PostClosed();
}

QString CSettingWnd::ChooseFile(const QString& caption, bool save)
{
    if (fileChooser)
        return fileChooser(this, caption, save);
    if (!save)
        return QFileDialog::getOpenFileName(this, caption, QDir::homePath(), ICALENDAR_FILTER);
    // In the documents folder where there is one (a missing one would open the current one).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QFileDialog::getSaveFileName(
        this, caption, QDir(folder).filePath(QStringLiteral("wendaly.ics")), ICALENDAR_FILTER);
}

void CSettingWnd::OnExport()
{
    const QString file = ChooseFile(tr(EXPORT_TEXT).chopped(1), true);
    if (file.isEmpty())
        return;
    const QString caption = QGuiApplication::applicationDisplayName();
    if (const QString why = keeper.ExportICalendar(file); !why.isEmpty()) {
        ShowMessageBox(this, why, caption, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    ShowMessageBox(this,
                   tr("기념일 %n개를 %1 에 내보냈습니다.", nullptr,
                      int(keeper.Store().RecordCount()))
                       .arg(QDir::toNativeSeparators(file)),
                   caption, QMessageBox::Ok, QMessageBox::Information);
}

void CSettingWnd::OnImport()
{
    const QString file = ChooseFile(tr(IMPORT_TEXT).chopped(1), false);
    if (file.isEmpty())
        return;
    const QString caption = QGuiApplication::applicationDisplayName();
    const CPlanKeeper::ICalendarAdded added = keeper.ImportICalendar(file);
    if (!added.error.isEmpty()) {
        ShowMessageBox(this, added.error, caption, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    ShowMessageBox(this,
                   tr("기념일 %n개를 가져왔습니다.", nullptr, added.added) + u' '
                       + tr("이미 있거나 가져올 수 없는 일정 %n개는 건너뛰었습니다.", nullptr,
                            added.skipped),
                   caption, QMessageBox::Ok, QMessageBox::Information);
}

void CSettingWnd::PostClosed()
{
    // The owner destroys this page in reply; let the click or key finish first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (sink)
                sink->OnSettingClosed();
        },
        Qt::QueuedConnection);
}

void CSettingWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(BACKGROUND));
    buttons.DrawAll(painter);
    painter.setFont(font);
    const QSize textSize = painter.fontMetrics().size(Qt::TextSingleLine, tr(LABEL_TEXT));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(LABEL_ORIGIN, textSize), Qt::AlignCenter | Qt::TextSingleLine,
                     tr(LABEL_TEXT));
}

void CSettingWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (slider)
        LayoutControls();
    buttons.SetButtonRect(TITLE_BUTTON_ID, QRect(0, 0, width(), TITLE_HEIGHT));
    buttons.SetButtonRect(CREDIT_BUTTON_ID,
                          QRect(0, CREDIT_TOP, width(), CREDIT_BOTTOM - CREDIT_TOP));
}

void CSettingWnd::LayoutControls()
{
    slider->setGeometry(SLIDER_RECT);
    checkBox->setGeometry(CHECK_BOX_RECT);
    trayBox->setGeometry(TRAY_BOX_RECT);
    feedBox->setGeometry(FEED_BOX_RECT);
    QRect calendarButton = CALENDAR_ROW;
    for (QPushButton* button : {exportButton, importButton}) {
        calendarButton.setWidth(button->sizeHint().width());
        button->setGeometry(calendarButton);
        calendarButton.moveLeft(calendarButton.right() + 1 + BUTTON_GAP);
    }
    confirmButton->setGeometry(CONFIRM_RECT);
    languageCombo->setGeometry(LANGUAGE_RECT);
}

// Mouse events on the page are the page's: none travels on to the panel (no drag, no collapse).
void CSettingWnd::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CSettingWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CSettingWnd::mouseMoveEvent(QMouseEvent* event)
{
    buttons.TrackHover(event->position().toPoint(), this);
    event->accept();
}

void CSettingWnd::leaveEvent(QEvent* event)
{
    buttons.TrackHover(QPoint(-1, -1), this);
    QWidget::leaveEvent(event);
}

void CSettingWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton
        && buttons.HitTest(event->position().toPoint()) == CREDIT_BUTTON_ID) {
        const QUrl url(AUTHOR_PAGE_URL);
        if (urlOpener)
            urlOpener(url);
        else
            QDesktopServices::openUrl(url);
    }
    event->accept();
}

void CSettingWnd::keyPressEvent(QKeyEvent* event)
{
    // Closes the page as it stands: the check boxes are applied only by "확인".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        PostClosed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
