#pragma once

#include "commands.h"

namespace pocherkon {

class TForm2;

// The commands' view of the Win32 front-end: the two windows, the dialogs
// through the dialog seam, the clock and the locale.
class THost final : public Host {
public:
    // The report window, Form2, which start-up makes hidden.
    static TForm2 &ReportWindow();

    TSelection Answers() override;
    void SetAnswers(const TSelection &answers) override;
    void ShowReport(const ReportLines &report) override;
    void ShowMessage(const MessageText &message) override;
    std::optional<std::filesystem::path> AskSaveName() override;
    void ShowError(std::string_view message) override;
    LocalDateTime Now() override;
    DateNames LocaleNames() override;
    void Quit(int status) override;
};

} // namespace pocherkon
