#include "SettingWnd.h"

#include "AppSettings.h"
#include "Drawing.h"
#include "MessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>

namespace {

constexpr int FONT_HEIGHT = -12;
constexpr int TITLE_HEIGHT = 30;
constexpr int CREDIT_TOP = 240;
constexpr int CREDIT_BOTTOM = 300;
const QPoint LABEL_ORIGIN(20, 60);
const QRect SLIDER_RECT(20, 90, 160, 30);
const QRect CHECK_BOX_RECT(20, 120, 160, 30);
// In the free row between the start-with-system box and the confirm button.
const QRect TRAY_BOX_RECT(20, 150, 160, 30);
const QRect CONFIRM_RECT(20, 180, 60, 30);

const QString LABEL_TEXT = QStringLiteral("불투명도 조정");
const QString TITLE_TEXT = QStringLiteral("프로그램 설정");
const QString CREDIT_TEXT = QStringLiteral("Wendaly 기념일 D-day 위젯\ngithub.com/wendaly/wendaly");
#ifdef Q_OS_WIN
const QString AUTO_START_TEXT = QStringLiteral("윈도우 시작 시 자동 실행");
#else
const QString AUTO_START_TEXT = QStringLiteral("시스템 시작 시 자동 실행");
#endif
const QString TRAY_ICON_TEXT = QStringLiteral("트레이 아이콘 표시");
const QString NO_TRAY_TIP = QStringLiteral("이 데스크톱에는 트레이(알림 영역)가 없어 아이콘이 "
                                           "보이지 않습니다. 설정은 저장됩니다.");
const QString AUTO_START_FAILED =
    QStringLiteral("자동 실행을 등록하지 못했습니다. 시작 설정을 바꿀 수 있는지 확인하시기 바랍니다.");
const QString AUTO_START_REMOVE_FAILED =
    QStringLiteral("자동 실행을 해제하지 못했습니다. 시작 설정을 바꿀 수 있는지 확인하시기 바랍니다.");

} // namespace

CSettingWnd::CSettingWnd(AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
    , font(CreateUiFont(FONT_HEIGHT))
{
    setObjectName(QStringLiteral("Settingwnd"));
    setMouseTracking(true);
    // The controls lie on the page's colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(BACKGROUND));
    setPalette(pal);

    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 100);
    slider->setFont(font);
    checkBox = new QCheckBox(AUTO_START_TEXT, this);
    checkBox->setFont(font);
    trayBox = new QCheckBox(TRAY_ICON_TEXT, this);
    trayBox->setFont(font);
    confirmButton = new QPushButton(QStringLiteral("확인"), this);
    confirmButton->setFont(font);
    confirmButton->setDefault(true);

    buttons.AddButton(TITLE_BUTTON_ID, TITLE_TEXT);
    buttons.AddButton(CREDIT_BUTTON_ID, CREDIT_TEXT);

    // Every position the user gives reaches the owner at once, and the final one again when
    // the handle is let go.
    connect(slider, &QSlider::valueChanged, this, &CSettingWnd::ReportTransparency);
    connect(slider, &QSlider::sliderReleased, this,
            [this] { ReportTransparency(slider->value()); });
    connect(confirmButton, &QPushButton::clicked, this, &CSettingWnd::OnConfirm);
}

void CSettingWnd::SetUrlOpener(UrlOpener opener)
{
    urlOpener = std::move(opener);
}

void CSettingWnd::Create(const QRect& rect)
{
    {
        // Placing the handle is no change by the user.
        const QSignalBlocker blocker(slider);
        slider->setValue(initialTransparency);
    }
    // What this machine does: StartOn comes with the synced settings file and may be another
    // machine's choice.
    checkBox->setChecked(settings.AutoStartEntrySet(QCoreApplication::applicationFilePath()));
    trayBox->setChecked(settings.trayIcon);
    trayBox->setToolTip(QSystemTrayIcon::isSystemTrayAvailable() ? QString() : NO_TRAY_TIP);
    setGeometry(rect);
    show();
    // Keys reach the page (Escape closes it) rather than the list hidden behind it.
    slider->setFocus(Qt::OtherFocusReason);
}

void CSettingWnd::ReportTransparency(int value)
{
    if (sink)
        sink->OnTransparencyChanged(value);
}

void CSettingWnd::OnConfirm()
{
    settings.trayIcon = trayBox->isChecked();
    if (checkBox->isChecked()) {
        // Only a written entry counts: StartOn must not claim a start that will not happen.
        settings.startOn =
            settings.WriteAutoStartEntry(QCoreApplication::applicationFilePath());
        if (!settings.startOn) {
            checkBox->setChecked(false);
            ShowReport(this, AUTO_START_FAILED, QGuiApplication::applicationDisplayName());
        }
    } else {
        // An entry that could not be removed still starts the program.
        settings.startOn = !settings.RemoveAutoStartEntry();
        if (settings.startOn) {
            checkBox->setChecked(true);
            ShowReport(this, AUTO_START_REMOVE_FAILED, QGuiApplication::applicationDisplayName());
        }
    }
    PostClosed();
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
    const QSize textSize = painter.fontMetrics().size(Qt::TextSingleLine, LABEL_TEXT);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(LABEL_ORIGIN, textSize), Qt::AlignCenter | Qt::TextSingleLine,
                     LABEL_TEXT);
}

void CSettingWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    slider->setGeometry(SLIDER_RECT);
    checkBox->setGeometry(CHECK_BOX_RECT);
    trayBox->setGeometry(TRAY_BOX_RECT);
    confirmButton->setGeometry(CONFIRM_RECT);
    buttons.SetButtonRect(TITLE_BUTTON_ID, QRect(0, 0, width(), TITLE_HEIGHT));
    buttons.SetButtonRect(CREDIT_BUTTON_ID,
                          QRect(0, CREDIT_TOP, width(), CREDIT_BOTTOM - CREDIT_TOP));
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
