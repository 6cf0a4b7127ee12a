#pragma once

#include <QFont>
#include <QString>

#include "hook.h"

#include <functional>

class QDialog;
class QWidget;

namespace pocherkon::Dialogs {

// Every modal window of the application (message boxes, the Save dialog,
// the report window) is built and configured by the caller and then run
// through Run(). Normally that is QDialog::exec(); a test installs a runner
// that inspects the real, configured object and returns the answer a user
// would have given (a QMessageBox::StandardButton, QDialog::Accepted or
// QDialog::Rejected), without entering a modal event loop.
using Runner = std::function<int(QDialog &)>;

int Run(QDialog &dialog);

// Installs a runner; an empty one restores QDialog::exec(). Returns the
// runner that was installed before.
Runner SetRunner(Runner runner);

// Installs a runner for the lifetime of the object, then puts back the
// previous one.
using ScopedRunner = Hook<Runner>::Scoped;

// The font window managers typically draw captions in: the platform's
// title-bar font, bold, at least kTitleBarPointSize points.
inline constexpr double kTitleBarPointSize = 9;
QFont TitleBarFont();

// The width a typical title bar needs to show the whole caption, with the
// window icon and buttons. Every message box is at least this wide.
int TitleBarWidth(const QString &caption);

// A fixed information box: the caption, the text as plain text (no markup,
// spaces kept, selectable with the mouse), a single OK button, no icon.
// Like every box below, it belongs to `parent`, the window it blocks (the
// active one when none is given).
void ShowInformation(QWidget *parent, const QString &caption, const QString &text);

// The application's default error report: captioned with the application
// title, the error icon, a single OK, and the message with a full stop added
// where the error texts get one.
void ShowError(QWidget *parent, const QString &message);

// A warning with a single OK, captioned with the application title.
void ShowWarning(QWidget *parent, const QString &text);

// A question with "Yes" and "No", captioned with the application title; true
// for "Yes".
bool AskYesNo(QWidget *parent, const QString &text);

} // namespace pocherkon::Dialogs
