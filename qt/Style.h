#pragma once

#include <QProxyStyle>

namespace pocherkon {

// The look the windows' layout was made for, over Fusion whatever style the
// desktop asks for, with the desktop's own palette, light or dark:
// - a group's caption sits on its frame line, so the options get the frame's
//   whole inner height;
// - radio circles and check boxes are 13 pixels, outlined so that they
//   stand out from the window and from their own inside;
// - the menu bar's overflow button has no picture: the menu always fits
//   the window, so the button never shows, and its picture would cost the
//   image format plugins at start-up;
// - Alt opens the menu bar from the keyboard, and the entry the keyboard is
//   on is highlighted.
class TFormStyle : public QProxyStyle {
    Q_OBJECT

public:
    // `base` names the style underneath (tests try others than Fusion).
    explicit TFormStyle(const QString &base = QStringLiteral("Fusion"));

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace pocherkon
