#pragma once

#include "commands.h"

#include <memory>

namespace pocherkon {

class TForm2;

// The commands' view of the Qt front-end: the two windows, the dialogs
// through the dialog seam, the clock and the locale.
class THost final : public Host {
public:
    THost();
    ~THost() override;
    THost(const THost &) = delete;
    THost &operator=(const THost &) = delete;

    // The report window, Form2: made, hidden, when first needed, since
    // start-up shows the main window alone. One made elsewhere is used as it
    // is.
    TForm2 &ReportWindow();

    TSelection Answers() override;
    void SetAnswers(const TSelection &answers) override;
    void ShowReport(const ReportLines &report) override;
    void ShowMessage(const MessageText &message) override;
    std::optional<std::filesystem::path> AskSaveName() override;
    void ShowError(std::string_view message) override;
    LocalDateTime Now() override;
    DateNames LocaleNames() override;
    void Quit(int status) override;

private:
    std::unique_ptr<TForm2> report_;
};

} // namespace pocherkon
