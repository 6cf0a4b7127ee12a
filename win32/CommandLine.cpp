#include "CommandLine.h"

#include "Application.h"
#include "Dialogs.h"
#include "Text.h"
#include "command_line.h"

#include <vector>

namespace pocherkon {

namespace {

// Message boxes break lines at CR LF.
std::wstring BoxText(std::string_view text) {
    std::wstring box;
    for (wchar_t c : ToWide(text)) {
        if (c == L'\n')
            box += L'\r';
        box += c;
    }
    while (box.ends_with(L"\r\n"))
        box.resize(box.size() - 2);
    return box;
}

void ShowBox(std::string_view text, UINT icon) {
    Dialogs::Request request;
    request.kind = Dialogs::Request::Kind::MessageBox;
    request.caption = Application::Title();
    request.text = BoxText(text);
    request.icon = icon;
    request.show = [&request] {
        return Dialogs::ShowMessageBox(request.owner, request.caption, request.text, request.icon);
    };
    Dialogs::Run(request);
}

} // namespace

std::optional<int> AnswerCommandLine(std::span<const std::wstring> arguments) {
    std::vector<std::string> utf8;
    utf8.reserve(arguments.size());
    for (const auto &argument : arguments)
        utf8.push_back(ToUtf8(argument));
    const CommandLineRequest request = ParseCommandLine(utf8, CommandLineSyntax::Windows);
    switch (request.action) {
    case CommandLineAction::Run:
        return std::nullopt;
    case CommandLineAction::Help:
        ShowBox(UsageText(CommandLineSyntax::Windows), 0);
        return 0;
    case CommandLineAction::Version:
        ShowBox(VersionText(), 0);
        return 0;
    case CommandLineAction::Measure: // only the Linux program measures
    case CommandLineAction::Invalid:
        ShowBox(ProblemText(request) + "\n" + UsageText(CommandLineSyntax::Windows), MB_ICONERROR);
        return kUsageExitStatus;
    }
    return std::nullopt;
}

} // namespace pocherkon
