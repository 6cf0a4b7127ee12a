#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace pocherkon {

// Core texts are UTF-8 string views.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString &text) { return text.toStdString(); }

// A caption for a button, check box or menu item: '&' would otherwise be
// taken as an accelerator mark, and the application has no accelerators.
inline QString PlainCaption(std::string_view text) {
    QString caption = ToQString(text);
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    return caption;
}

} // namespace pocherkon
