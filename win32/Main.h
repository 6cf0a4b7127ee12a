#pragma once

#include "Controls.h"
#include "Form.h"
#include "Host.h"
#include "RadioGroup.h"
#include "report.h"
#include "selection.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

namespace pocherkon {

// One item of the main menu: the menu it stands in and the command id it
// sends; an item that opens a drop-down carries that menu instead.
struct TMenuItem {
    HMENU Parent = nullptr;
    UINT Command = 0;
    HMENU Menu = nullptr;
};

// The main window: the questionnaire and the menu through which every
// command is reached. The radio groups and check boxes hold the
// questionnaire state themselves.
class TForm1 : public TForm {
public:
    TForm1();

    HMENU MainMenu1 = nullptr;
    TMenuItem N1; // opens the drop-down of N3, N4, N8, N6
    TMenuItem N2;
    TMenuItem N3;
    TMenuItem N4;
    TMenuItem N5;
    TMenuItem N6;
    TMenuItem N7;
    TMenuItem N8;

    TRadioGroup *RG1 = nullptr;
    TRadioGroup *RG2 = nullptr;
    TRadioGroup *RG3 = nullptr;
    TRadioGroup *RG4 = nullptr;
    TRadioGroup *RG5 = nullptr;
    TRadioGroup *RG6 = nullptr;
    TRadioGroup *RG7 = nullptr;
    TRadioGroup *RG8 = nullptr;
    TRadioGroup *RG9 = nullptr;
    TRadioGroup *RG11 = nullptr;
    TRadioGroup *RG12 = nullptr;
    TRadioGroup *RG13 = nullptr;
    TRadioGroup *RG14 = nullptr;

    HWND GroupBox1 = nullptr;
    TCheckBox B1;
    TCheckBox B2;
    TCheckBox B3;
    TCheckBox B4;

    // The questionnaire state as the controls hold it now.
    TSelection Snapshot() const;
    void Apply(const TSelection &selection);

    // What the commands run against.
    THost &Host() { return host_; }
    // The group of options a control belongs to, if any.
    TRadioGroup *GroupOf(HWND control) const;

    // Shows the window; the first time it is placed in the middle of the
    // whole desktop (all monitors together), then kept inside the work area.
    void Show();

    // The locale's date names the report uses, read at start and again
    // whenever the user's regional settings change.
    const DateNames &LocaleNames() const { return localeNames_; }

    void N2Click(); // "Очистить"
    void N3Click(); // "О программе"
    void N4Click(); // "Источник"
    void N5Click(); // "Как проводить исследование"
    void N6Click(); // "Выход"
    void N7Click(); // "Диагноз"
    void N8Click(); // "Образцы для исследования"

    // The outer size at a density: 790 by 533 at 96 dots per inch.
    static SIZE OuterSize(UINT dpi);

private:
    SIZE FormSize(UINT dpi) const override { return OuterSize(dpi); }
    // At 96 dots per inch the outer size is the window's own; at other
    // densities its client area scales.
    bool WantsClientSize(UINT dpi) const override;
    SIZE ClientSize(UINT dpi) const override;
    void ArrangeControls(UINT dpi) override;
    void PlaceControls(UINT dpi, HFONT font);
    // Whether every caption fits its control at a density in a font.
    static bool CaptionsFit(UINT dpi, HFONT font);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateMenu();
    void CreateControls(UINT dpi, HFONT font);
    void MenuCommand(UINT id);
    void Run(Command command);
    // The visible modal window that blocks this one, if any, and bringing
    // it to the front.
    HWND Blocker() const;
    void ActivateBlocker();

    std::vector<std::unique_ptr<TRadioGroup>> groups_;
    DateNames localeNames_;
    bool placed_ = false;
    THost host_;
};

extern TForm1 *Form1;

// How "Выход" ends the process. It normally ends it at once with the given
// exit code, without closing any window; a test installs its own function.
// Returns the function installed before; an empty one restores the default.
using ExitProcessFunction = std::function<void(int)>;
ExitProcessFunction SetExitProcess(ExitProcessFunction function);

} // namespace pocherkon
