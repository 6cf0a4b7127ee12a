#include "Host.h"

#include "Dialogs.h"
#include "LocaleNames.h"
#include "Main.h"
#include "Text.h"
#include "Unit2.h"
#include "hook.h"
#include "messages.h"

namespace pocherkon {
namespace {

// One text from a box's lines, one line after another.
std::wstring JoinLines(std::span<const std::string_view> lines) {
    std::wstring text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += ToWide(lines[i]);
    }
    return text;
}

} // namespace

ExitProcessFunction SetExitProcess(ExitProcessFunction function) {
    return Hook<ExitProcessFunction>::Install(std::move(function));
}

TForm2 &THost::ReportWindow() { return *Form2; }

TSelection THost::Answers() { return Form1->Snapshot(); }

void THost::SetAnswers(const TSelection &answers) {
    Form1->Apply(answers);
    // The focus follows its group's choice, so that the arrow keys go on
    // from the option the report will use.
    if (TRadioGroup *group = Form1->GroupOf(GetFocus()))
        if (const int chosen = group->ItemIndex(); chosen >= 0)
            SetFocus(group->Buttons[static_cast<std::size_t>(chosen)]);
}

void THost::ShowReport(const ReportLines &report) {
    TForm2 &window = ReportWindow();
    window.SetReport(report);
    window.ShowModal();
}

void THost::ShowMessage(const MessageText &message) {
    Dialogs::ShowInformation(Form1 ? Form1->Handle : nullptr, ToWide(message.caption),
                             JoinLines(message.lines));
}

std::optional<std::filesystem::path> THost::AskSaveName() {
    TForm2 &window = ReportWindow();
    if (!window.SaveDialog1.Execute(window.Handle))
        return std::nullopt;
    return std::filesystem::path(window.SaveDialog1.FileName);
}

// Only saving fails, in the report window.
void THost::ShowError(std::string_view message) {
    Dialogs::ShowError(Form2 ? Form2->Handle : Form1 ? Form1->Handle : nullptr, message);
}

LocalDateTime THost::Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return ToLocalDateTime(now);
}

// Read at start and again whenever the user's regional settings change.
DateNames THost::LocaleNames() { return Form1->LocaleNames(); }

void THost::Quit(int status) {
    if (const ExitProcessFunction &function = Hook<ExitProcessFunction>::Installed()) {
        function(status);
        return;
    }
    ExitProcess(static_cast<UINT>(status));
}

} // namespace pocherkon
