#include "Dialogs.h"

#include "Text.h"
#include "config.h"
#include "report_file.h"

#include <QDialog>
#include <QMessageBox>

namespace pocherkon::Dialogs {
namespace {

Runner &CurrentRunner() {
    static Runner runner;
    return runner;
}

int RunBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
           QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    // Fixed texts are shown as they are: quotes, '<' and leading spaces
    // must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    return exec(box);
}

} // namespace

int exec(QDialog &dialog) {
    if (const Runner &runner = CurrentRunner())
        return runner(dialog);
    return dialog.exec();
}

Runner setRunner(Runner runner) {
    Runner previous = std::move(CurrentRunner());
    CurrentRunner() = std::move(runner);
    return previous;
}

void showInformation(QWidget *parent, const QString &caption, const QString &text) {
    RunBox(parent, QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
}

void showError(QWidget *parent, const QString &message) {
    RunBox(parent, QMessageBox::Critical, ToQString(ApplicationTitle),
           ToQString(DefaultErrorText(ToUtf8(message))), QMessageBox::Ok);
}

void showWarning(QWidget *parent, const QString &text) {
    RunBox(parent, QMessageBox::Warning, ToQString(ApplicationTitle), text, QMessageBox::Ok);
}

bool askYesNo(QWidget *parent, const QString &text) {
    return RunBox(parent, QMessageBox::Question, ToQString(ApplicationTitle), text,
                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace pocherkon::Dialogs
