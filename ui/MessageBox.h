// The one helper every window uses to show a message box, with a hook so tests can answer
// it without a modal loop.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Answers a message box in place of the user: gets its text and caption, returns the button
// "pressed". It is only called; the helper records nothing itself.
using MessageAnswerer =
    std::function<QMessageBox::StandardButton(const QString& text, const QString& caption)>;

// Installs the answerer (an empty one restores the real boxes).
void SetMessageAnswererForTest(MessageAnswerer answerer);

// Loads the toolkit's own texts in `language` (the OK/Yes/No of message boxes, the calendar's
// tooltips), so a Korean interface stays Korean whatever the system's language. False when
// they are not installed.
bool LoadToolkitTranslation(const QString& language = QStringLiteral("ko"));

// A message box (or any window of the program's) owned by a panel that stays on top stays on
// top too. Call before it is shown.
void KeepAboveOwner(QWidget& box);

// Centres a box (or any window of the program's) over its owner's window, kept on the owner's
// screen, where the desktop lets the program place its windows: Qt's own guess at the frames
// puts a dialog tens of pixels off its owner on X, and far off on some desktops. Nothing
// without an owner, or on native Wayland, where the compositor places it.
void PlaceOverOwner(QWidget& box);

// Shows a modal message box and returns the button pressed (or the answerer's answer). The
// keyboard focus goes back where it was (the control the message names) once it is closed:
// without a window manager nobody else gives it back.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                           const QString& caption,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::Icon icon = QMessageBox::NoIcon);

// Asks whether to delete the anniversary titled `title`, naming it (a long title shortened),
// so that the answer is about the record the person sees named. True on a yes.
bool AskToDelete(QWidget* parent, const QString& title);

// Reports a failure without blocking: opens a non-modal warning box that deletes itself when
// closed (or hands text and caption to the answerer, whose answer is ignored).
void ShowReport(QWidget* parent, const QString& text, const QString& caption);
