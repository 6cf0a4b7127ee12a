/*
 * Shows the fixed texts of messages.h as information boxes, converting each from UTF-8 and joining
 * its lines into one text.
 */
#include "Guidance.h"

#include "Dialogs.h"
#include "Text.h"
#include "messages.h"

namespace pocherkon::Guidance {
namespace {

void Show(HWND owner, const MessageText &message) {
    Dialogs::ShowInformation(owner, ToWide(message.caption),
                             JoinLines({message.lines.begin(), message.lines.end()}));
}

} // namespace

// The separator goes only between lines: "a" and "b" give a, CR LF, b, and an empty list gives an
// empty text.
std::wstring JoinLines(const std::vector<std::string_view> &lines) {
    std::wstring text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += ToWide(lines[i]);
    }
    return text;
}

void ShowWalkthrough(HWND owner) {
    for (const MessageText &step : WalkthroughSteps())
        Show(owner, step);
}

void ShowNeeded(HWND owner) { Show(owner, NeededMessage()); }

void ShowSource(HWND owner) { Show(owner, SourceMessage()); }

void ShowAbout(HWND owner) { Show(owner, AboutMessage()); }

} // namespace pocherkon::Guidance
