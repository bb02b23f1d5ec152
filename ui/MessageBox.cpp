#include "MessageBox.h"

#include "TextRules.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

MessageAnswerer& Answerer()
{
    static MessageAnswerer answerer;
    return answerer;
}

// Gives the focus back to `widget` and activates its window, if it still exists.
void RestoreFocus(const QPointer<QWidget>& widget)
{
    if (!widget || !widget->isVisible())
        return;
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
}

// A message box placed over its owner once it has its size, before the desktop maps it.
class OwnedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            PlaceOverOwner(*this);
    }
};

} // namespace

void PlaceOverOwner(QWidget& box)
{
    const QWidget* owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible() || QGuiApplication::platformName().startsWith(u"wayland"))
        return;
    QRect frame = box.frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    if (const QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // Larger than the screen: its top left corner (title and text) stays on it.
        frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
        frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
    }
    box.move(frame.topLeft());
    // Placed for this showing only, as Qt's own placing is: shown again, it is placed again.
    box.setAttribute(Qt::WA_Moved, false);
}

void KeepAboveOwner(QWidget& box)
{
    // The parent makes the box its window's own (transient), which window managers and
    // compositors keep above it; a panel that stays on top would still cover a box that
    // does not.
    const QWidget* owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

bool LoadToolkitTranslation(const QString& language)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void SetMessageAnswererForTest(MessageAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                           const QString& caption,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon)
{
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (Answerer()) {
        answer = Answerer()(text, caption);
    } else {
        OwnedMessageBox box(icon, caption, text, buttons, parent);
        // Messages carry the user's titles and file names: shown as typed, never as markup.
        box.setTextFormat(Qt::PlainText);
        KeepAboveOwner(box);
        answer = static_cast<QMessageBox::StandardButton>(box.exec());
    }
    RestoreFocus(focus);
    return answer;
}

bool AskToDelete(QWidget* parent, const QString& title)
{
    // Enough to know the record by; a pasted page would push the buttons off the screen.
    constexpr qsizetype NAMED_MAX = 60;
    const QString named = title.size() > NAMED_MAX
                              ? LeftWhole(title, NAMED_MAX) + QChar(0x2026)
                              : title;
    const QString text =
        QCoreApplication::translate("DeleteQuestion", "'%1'을(를) 삭제하시겠습니까?").arg(named);
    return ShowMessageBox(parent, text, QCoreApplication::translate("DeleteQuestion", "삭제확인"),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ShowReport(QWidget* parent, const QString& text, const QString& caption)
{
    if (Answerer()) {
        Answerer()(text, caption);
        return;
    }
    auto* box = new OwnedMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    KeepAboveOwner(*box);
    box->show();
}
