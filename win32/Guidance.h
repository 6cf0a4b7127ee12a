#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace pocherkon::Guidance {

// The fixed information boxes of the menu. Each box is modal, owned by the
// given window, plain text, one OK button, no icon, and ignores how it was
// dismissed.

// One text from its lines, separated by CR LF.
std::wstring JoinLines(const std::vector<std::string_view> &lines);

// "Как проводить исследование": eleven boxes, each after the previous one is
// dismissed, however it was dismissed.
void ShowWalkthrough(HWND owner);
// "Образцы для исследования".
void ShowNeeded(HWND owner);
// "Источник".
void ShowSource(HWND owner);
// "О программе".
void ShowAbout(HWND owner);

} // namespace pocherkon::Guidance
