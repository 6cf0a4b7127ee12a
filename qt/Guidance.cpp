/*
 * Puts the fixed message texts on screen: each one's lines are joined into a single string and
 * passed with its caption to the dialog functions.
 */
#include "Guidance.h"

#include "Dialogs.h"
#include "Text.h"
#include "messages.h"

#include <QStringList>

namespace pocherkon::Guidance {
namespace {

void Show(QWidget *parent, const MessageText &message) {
    Dialogs::ShowInformation(parent, ToQString(message.caption),
                             JoinLines({message.lines.begin(), message.lines.end()}));
}

} // namespace

QString JoinLines(const std::vector<std::string_view> &lines) {
    QStringList text;
    for (std::string_view line : lines)
        text.append(ToQString(line));
    return text.join(QLatin1Char('\n'));
}

void ShowWalkthrough(QWidget *parent) {
    // The steps follow one another because Show comes back only once its modal box is dismissed.
    for (const MessageText &step : WalkthroughSteps())
        Show(parent, step);
}

void ShowNeeded(QWidget *parent) { Show(parent, NeededMessage()); }

void ShowSource(QWidget *parent) { Show(parent, SourceMessage()); }

void ShowAbout(QWidget *parent) { Show(parent, AboutMessage()); }

} // namespace pocherkon::Guidance
