#include "MessageBox.h"

#include <utility>

namespace {

MessageAnswerer& Answerer()
{
    static MessageAnswerer answerer;
    return answerer;
}

} // namespace

void SetMessageAnswererForTest(MessageAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                           const QString& caption,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon)
{
    if (Answerer())
        return Answerer()(text, caption);
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowReport(QWidget* parent, const QString& text, const QString& caption)
{
    if (Answerer()) {
        Answerer()(text, caption);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
