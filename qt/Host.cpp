/*
 * Carries out on the windows, the dialogs and the clock what a command asks of its host. Answers
 * are read from and written to Form1, which must be set before either call. The report and the
 * save dialog share one window, reached through the global Form2 and made on first use.
 */
#include "Host.h"

#include "Dialogs.h"
#include "LocaleNames.h"
#include "Main.h"
#include "Text.h"
#include "Unit2.h"
#include "hook.h"
#include "messages.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <cstdlib>

namespace pocherkon {
namespace {

std::filesystem::path ToPath(const QString &fileName) {
#ifdef _WIN32
    // Wide characters here and encoded bytes in the other branch, so that names outside ASCII
    // survive on either platform.
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

// One text from a box's lines, one line after another.
QString JoinLines(std::span<const std::string_view> lines) {
    QStringList text;
    for (std::string_view line : lines)
        text.append(ToQString(line));
    return text.join(QLatin1Char('\n'));
}

// Only saving fails, in the report window.
QWidget *ErrorOwner() {
    if (Form2)
        return Form2;
    return Form1;
}

} // namespace

ExitProcessFunction SetExitProcess(ExitProcessFunction function) {
    return Hook<ExitProcessFunction>::Install(std::move(function));
}

THost::THost() = default;

THost::~THost() {
    // The global is cleared only where it points at the window owned here, which is destroyed
    // right after this body; a Form2 made elsewhere stays set.
    if (Form2 == report_.get())
        Form2 = nullptr;
}

TForm2 &THost::ReportWindow() {
    if (!Form2) {
        report_ = std::make_unique<TForm2>();
        Form2 = report_.get();
    }
    return *Form2;
}

TSelection THost::Answers() { return Form1->Snapshot(); }

void THost::SetAnswers(const TSelection &answers) { Form1->Apply(answers); }

void THost::ShowReport(const ReportLines &report) {
    TForm2 &window = ReportWindow();
    // Filled before it is run, so the window opens with this report.
    window.SetReport(report);
    Dialogs::Run(window);
}

void THost::ShowMessage(const MessageText &message) {
    Dialogs::ShowInformation(Form1, ToQString(message.caption), JoinLines(message.lines));
}

std::optional<std::filesystem::path> THost::AskSaveName() {
    TForm2 &window = ReportWindow();
    if (!window.SaveDialog1.Execute(&window))
        return std::nullopt;
    return ToPath(window.SaveDialog1.FileName);
}

void THost::ShowError(std::string_view message) {
    Dialogs::ShowError(ErrorOwner(), ToQString(message));
}

LocalDateTime THost::Now() { return ToLocalDateTime(QDateTime::currentDateTime()); }

DateNames THost::LocaleNames() { return LocaleDateNames(QLocale::system()); }

void THost::Quit(int status) {
    if (const ExitProcessFunction &function = Hook<ExitProcessFunction>::Installed()) {
        // An installed function may return, and the process must then go on, so the real exit
        // below is skipped.
        function(status);
        return;
    }
    // Runs no destructors and no atexit handlers: whatever must be kept has to be written before
    // this.
    std::_Exit(status);
}

} // namespace pocherkon
