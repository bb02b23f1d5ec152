#include "SettingWnd.h"

#include "AppSettings.h"
#include "Drawing.h"
#include "MessageBox.h"
#include "PlanKeeper.h"
#include "TrayIcon.h"

#include "DrawnPartsAccessible.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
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

#include <algorithm>
#include <memory>

namespace {

constexpr int FONT_HEIGHT = -12;
// An import that takes longer than this shows its progress and a way to call it off.
constexpr int IMPORT_PROGRESS_AFTER_MS = 400;
// The title strip 30 high, taller where its text asks; the credit as high as its lines.
constexpr int TITLE_HEIGHT = 30;
constexpr int STRIP_TEXT_PADDING = 6;
// The controls one a row from x 20, between the title strip and the credit.
constexpr int LEFT = 20;
constexpr int RIGHT = 10;
constexpr int GAP = 3;
constexpr int SLIDER_WIDTH = 160;
constexpr int BUTTON_GAP = 6; // between the buttons of one row

const char* const LABEL_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "불투명도 조정");
const char* const TEXT_SIZE_TEXT = QT_TRANSLATE_NOOP("CSettingWnd", "글자 크기");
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

// A screen reader meets the page as the dialog it is, named after it.
class CSettingWndAccessible : public QAccessibleWidget
{
public:
    explicit CSettingWndAccessible(CSettingWnd* page) : QAccessibleWidget(page, QAccessible::Dialog)
    {
    }
};

} // namespace

CSettingWnd::CSettingWnd(CPlanKeeper& keeper, QWidget* parent)
    : QWidget(parent)
    , keeper(keeper)
    , settings(keeper.Settings())
    , font(CreateUiFont(FONT_HEIGHT))
{
    setObjectName(QStringLiteral("Settingwnd"));
    InstallAccessibleFactory<CSettingWnd, CSettingWndAccessible>();
    setAccessibleName(tr("설정"));
    setMouseTracking(true);
    SetLook(look);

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
    // The controls lie on a form that scrolls where the page is smaller than they ask; the
    // form draws the title strip and the credit in the room its layout leaves them.
    scrollArea = new QScrollArea(this);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    scrollArea->viewport()->setAutoFillBackground(false);
    form = new QWidget;
    form->setMouseTracking(true);
    form->installEventFilter(this);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scrollArea);

    sliderLabel = new QLabel(tr(LABEL_TEXT), form);
    slider = new QSlider(Qt::Horizontal, form);
    // The opacity, right = opaque; no further left than the panel's ceiling lets it be seen.
    slider->setRange(LEAST_OPACITY, 100);
    slider->setMinimumWidth(SLIDER_WIDTH);
    slider->setAccessibleName(tr("불투명도"));
    sliderLabel->setBuddy(slider);
    checkBox = new QCheckBox(tr(AUTO_START_TEXT), form);
    trayBox = new QCheckBox(tr("트레이 아이콘 표시"), form);
    feedBox = new QCheckBox(tr("캘린더 피드 파일 (wendaly.ics)"), form);
    feedBox->setToolTip(tr("모든 기념일을 wendal.xml 옆의 wendaly.ics 에 저장할 때마다 "
                           "다시 씁니다. 캘린더 앱에서 이 파일을 구독할 수 있습니다."));
    exportButton = new QPushButton(tr(EXPORT_TEXT), form);
    importButton = new QPushButton(tr(IMPORT_TEXT), form);
    contrastBox = new QCheckBox(tr("고대비"), form);
    contrastBox->setToolTip(tr("검은 바탕에 흰 글자로, 모든 글자를 또렷하게 보여 줍니다."));
    textSizeLabel = new QLabel(tr(TEXT_SIZE_TEXT), form);
    textSizeCombo = new QComboBox(form);
    // In the order of TextSize.
    textSizeCombo->addItem(tr("기본", "text size"));
    textSizeCombo->addItem(tr("시스템 따름", "text size"));
    textSizeCombo->addItem(tr("크게", "text size"));
    textSizeCombo->setAccessibleName(tr(TEXT_SIZE_TEXT));
    textSizeLabel->setBuddy(textSizeCombo);
    // The language is read at the start: a change applies at the next one, as its tip says.
    languageCombo = new QComboBox(form);
    languageCombo->addItem(tr("언어: 시스템 설정"), QStringLiteral("auto"));
    languageCombo->addItem(tr("한국어", "the language's own name, as it stays"),
                           QStringLiteral("ko"));
    languageCombo->addItem(QStringLiteral("English"), QStringLiteral("en"));
    languageCombo->setToolTip(tr("화면의 언어. 바꾸면 다음에 시작할 때 적용됩니다."));
    languageCombo->setAccessibleName(tr("언어"));
    // As wide as their longest item, never squeezed below it.
    for (QComboBox* combo : {textSizeCombo, languageCombo}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    confirmButton = new QPushButton(tr("확인"), form);
    confirmButton->setDefault(true);

    auto* column = new QVBoxLayout(form);
    column->setSpacing(GAP);
    const auto row = [column](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->setSpacing(BUTTON_GAP);
        for (QWidget* widget : widgets)
            line->addWidget(widget);
        line->addStretch();
        column->addLayout(line);
    };
    row({sliderLabel});
    row({slider});
    row({checkBox});
    row({trayBox});
    row({feedBox});
    row({exportButton, importButton});
    row({contrastBox, textSizeLabel, textSizeCombo});
    row({confirmButton, languageCombo});
    column->addStretch();
    // As wide as the strips' texts ask at least.
    stripRoom = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    column->addItem(stripRoom);
    scrollArea->setWidget(form);
    LayoutStrips();

    // Every position the user gives reaches the owner at once, and the final one again when
    // the handle is let go.
    connect(slider, &QSlider::valueChanged, this, &CSettingWnd::ReportTransparency);
    connect(slider, &QSlider::sliderReleased, this,
            [this] { ReportTransparency(slider->value()); });
    connect(confirmButton, &QPushButton::clicked, this, &CSettingWnd::OnConfirm);
    connect(exportButton, &QPushButton::clicked, this, &CSettingWnd::OnExport);
    connect(importButton, &QPushButton::clicked, this, &CSettingWnd::OnImport);
    // The look is the reader's at once: the next choice is made in it.
    connect(contrastBox, &QCheckBox::toggled, this, &CSettingWnd::ReportLook);
    connect(textSizeCombo, &QComboBox::activated, this, &CSettingWnd::ReportLook);
    connect(&keeper, &CPlanKeeper::loaded, this, &CSettingWnd::ApplyLoading);
}

void CSettingWnd::ReportLook()
{
    PanelLook chosen;
    chosen.highContrast = contrastBox->isChecked();
    chosen.textSize = TextSize(std::max(0, textSizeCombo->currentIndex()));
    if (chosen == look)
        return;
    SetLook(chosen);
    if (sink)
        sink->OnLookChanged(chosen);
}

void CSettingWnd::SetLook(const PanelLook& newLook)
{
    look = newLook;
    font = CreateUiFont(qRound(FONT_HEIGHT * look.FontScale()));
    // The controls take the page's font and colours.
    setFont(font);
    QPalette pal = QGuiApplication::palette();
    if (look.highContrast) {
        const QColor back = QColor::fromRgb(CONTRAST_BACKGROUND);
        const QColor text = QColor::fromRgb(CONTRAST_TEXT);
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase,
              QPalette::ToolTipBase})
            pal.setColor(role, back);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
              QPalette::BrightText, QPalette::Light, QPalette::Midlight})
            pal.setColor(role, text);
        pal.setColor(QPalette::Highlight, QColor::fromRgb(0xFFFFFF00));
        pal.setColor(QPalette::HighlightedText, back);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgb(0xFFC8C8C8));
        pal.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgb(0xFFC8C8C8));
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgb(0xFFC8C8C8));
    } else {
        pal.setColor(QPalette::Window, QColor::fromRgb(BACKGROUND));
    }
    setPalette(pal);
    if (contrastBox) {
        const QSignalBlocker contrastBlocker(contrastBox);
        const QSignalBlocker sizeBlocker(textSizeCombo);
        contrastBox->setChecked(look.highContrast);
        textSizeCombo->setCurrentIndex(int(look.textSize));
    }
    if (form)
        LayoutStrips();
    update();
}

ButtonStyle CSettingWnd::StripStyle() const
{
    return (look.highContrast ? ButtonStyle::HighContrast() : ButtonStyle::Usual())
        .Scaled(look.FontScale());
}

int CSettingWnd::TitleHeight() const
{
    const QFontMetrics metrics(CenteredTextFont(StripStyle().points));
    return std::max(qRound(TITLE_HEIGHT * look.FontScale()),
                    metrics.height() + 2 * STRIP_TEXT_PADDING);
}

int CSettingWnd::CreditHeight() const
{
    const QFontMetrics metrics(CenteredTextFont(StripStyle().points));
    const int lines = int(tr(CREDIT_TEXT).count(u'\n')) + 1;
    return metrics.lineSpacing() * lines + 2 * STRIP_TEXT_PADDING;
}

void CSettingWnd::LayoutStrips()
{
    // The title strip above the controls, the credit below them; the form as wide as the
    // credit's longest line asks at least.
    form->layout()->setContentsMargins(LEFT, TitleHeight() + GAP, RIGHT, CreditHeight() + GAP);
    const QFontMetrics metrics(CenteredTextFont(StripStyle().points));
    int widest = metrics.horizontalAdvance(tr(TITLE_TEXT));
    for (const QString& line : tr(CREDIT_TEXT).split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int room = widest + 4 * STRIP_TEXT_PADDING - LEFT - RIGHT;
    if (stripRoom->sizeHint().width() != room) {
        stripRoom->changeSize(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        form->layout()->invalidate();
    }
    const int cx = form->width();
    buttons.SetButtonRect(TITLE_BUTTON_ID, QRect(0, 0, cx, TitleHeight()));
    buttons.SetButtonRect(CREDIT_BUTTON_ID,
                          QRect(0, form->height() - CreditHeight(), cx, CreditHeight()));
    form->update();
}

void CSettingWnd::ShowTrayAvailable(bool available)
{
    if (trayBox) {
        trayBox->setToolTip(available ? QString()
                                      : tr("이 데스크톱에는 트레이(알림 영역)가 없어 아이콘이 "
                                           "보이지 않습니다. 설정은 저장됩니다."));
    }
}

void CSettingWnd::Create(const QRect& rect)
{
    // Made at the first opening, not with the panel: most starts never show the page.
    if (!slider)
        MakeControls();
    {
        // Placing the handle is no change by the user.
        const QSignalBlocker blocker(slider);
        slider->setValue(100 - initialTransparency);
    }
    // What this machine does: StartOn comes with the synced settings file and may be another
    // machine's choice.
    checkBox->setChecked(settings.AutoStartEntrySet(QCoreApplication::applicationFilePath()));
    trayBox->setChecked(settings.trayIcon);
    ShowTrayAvailable(CTrayIcon::TrayAvailable());
    feedBox->setChecked(settings.icalendarFeed);
    ApplyLoading();
    languageCombo->setCurrentIndex(std::max(0, languageCombo->findData(settings.language)));
    SetLook(settings.Look());
    scrollArea->verticalScrollBar()->setValue(0);
    scrollArea->horizontalScrollBar()->setValue(0);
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
    // The slider shows the opacity; the settings keep its opposite, as they always have.
    if (sink)
        sink->OnTransparencyChanged(100 - value);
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
    if (keeper.Importing())
        return;
    const QString file = ChooseFile(tr(IMPORT_TEXT).chopped(1), false);
    if (file.isEmpty() || !keeper.StartImport(file))
        return;
    // A large calendar takes a moment: the panel goes on meanwhile, and the import can be
    // called off (then nothing is added).
    auto* progress = new QProgressDialog(tr("가져오는 중…"), tr("취소"), 0, 0, this);
    progress->setWindowTitle(QGuiApplication::applicationDisplayName());
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(IMPORT_PROGRESS_AFTER_MS);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    KeepAboveOwner(*progress);
    const QPointer<QProgressDialog> shown(progress);
    const auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(&keeper, &CPlanKeeper::importFinished, this,
                    [this, shown, done](const CPlanKeeper::ICalendarAdded& added) {
                        disconnect(*done);
                        if (shown)
                            shown->close();
                        const QString caption = QGuiApplication::applicationDisplayName();
                        if (!added.error.isEmpty())
                            ShowMessageBox(this, added.error, caption, QMessageBox::Ok,
                                           QMessageBox::Warning);
                        else
                            ShowMessageBox(this, added.report, caption, QMessageBox::Ok,
                                           QMessageBox::Information);
                    });
    connect(progress, &QProgressDialog::canceled, this, [this, done] {
        disconnect(*done);
        keeper.CancelImport();
    });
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
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

void CSettingWnd::PaintForm()
{
    QPainter painter(form);
    painter.fillRect(form->rect(), palette().color(QPalette::Window));
    buttons.DrawAll(painter, StripStyle());
}

bool CSettingWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != form)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        PaintForm();
        return true;
    case QEvent::Resize:
        LayoutStrips(); // the credit stays at the form's foot
        break;
    case QEvent::MouseMove:
        TrackHover(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    case QEvent::Leave:
        TrackHover(QPoint(-1, -1));
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            ClickAt(mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true; // the page's: no drag, no collapse of the panel
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CSettingWnd::TrackHover(const QPoint& point)
{
    buttons.TrackHover(point, form);
}

void CSettingWnd::ClickAt(const QPoint& point)
{
    if (buttons.HitTest(point) != CREDIT_BUTTON_ID)
        return;
    const QUrl url(AUTHOR_PAGE_URL);
    if (urlOpener)
        urlOpener(url);
    else
        QDesktopServices::openUrl(url);
}

void CSettingWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (form)
        LayoutStrips();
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

// What reaches the page itself lies over the form: it is the form's.
void CSettingWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (form)
        TrackHover(form->mapFrom(this, event->position().toPoint()));
    event->accept();
}

void CSettingWnd::leaveEvent(QEvent* event)
{
    if (form)
        TrackHover(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

void CSettingWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (form && event->button() == Qt::LeftButton)
        ClickAt(form->mapFrom(this, event->position().toPoint()));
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
