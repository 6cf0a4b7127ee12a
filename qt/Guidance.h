#pragma once

#include <QString>

#include <string_view>
#include <vector>

class QWidget;

namespace pocherkon {

struct MessageText;

// The fixed information boxes of the menu. Each box is modal, plain text,
// one OK button, no icon, and ignores how it was dismissed.
namespace Guidance {

// One text from its lines, one line after another.
QString JoinLines(const std::vector<std::string_view> &lines);

// "Как проводить исследование": eleven boxes, each after the previous one is
// dismissed, however it was dismissed.
void ShowWalkthrough(QWidget *parent);
// "Образцы для исследования".
void ShowNeeded(QWidget *parent);
// "Источник".
void ShowSource(QWidget *parent);
// "О программе".
void ShowAbout(QWidget *parent);

} // namespace Guidance
} // namespace pocherkon
