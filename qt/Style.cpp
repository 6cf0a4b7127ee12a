#include "Style.h"

#include "Contrast.h"

#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QWidget>

#include <vector>

namespace pocherkon {
namespace {

// Radio circles and check boxes, as the layout's rows were made for.
constexpr int kIndicatorSize = 13;
// The caption starts this far from the frame's left edge, with this much
// room on either side where the frame line stops.
constexpr int kCaptionLeft = 6;
constexpr int kCaptionPadding = 2;

Rgb ToRgb(const QColor &colour) { return {colour.red(), colour.green(), colour.blue()}; }
QColor ToQColor(Rgb colour) { return QColor(colour.red, colour.green, colour.blue); }

QPalette::ColorGroup GroupOf(const QStyleOption &option) {
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

QRect CaptionRect(const QStyleOptionGroupBox &box) {
    if (box.text.isEmpty())
        return {};
    const int width = box.fontMetrics.horizontalAdvance(box.text) + 2 * kCaptionPadding;
    return {box.rect.left() + kCaptionLeft, box.rect.top(),
            std::min(width, std::max(0, box.rect.width() - 2 * kCaptionLeft)),
            box.fontMetrics.height()};
}

// The frame line runs through the middle of the caption.
QRect FrameRect(const QStyleOptionGroupBox &box) {
    const int top = box.text.isEmpty() ? 0 : box.fontMetrics.height() / 2;
    return box.rect.adjusted(0, top, 0, 0);
}

// Inside the frame line and a pixel of margin, below the caption.
QRect ContentsRect(const QStyleOptionGroupBox &box) {
    const QRect frame = FrameRect(box).adjusted(2, 2, -2, -2);
    const int top =
        std::max(frame.top(), box.rect.top() + (box.text.isEmpty() ? 0 : box.fontMetrics.height()));
    return QRect(QPoint(frame.left(), top), frame.bottomRight());
}

QColor FrameLine(const QPalette &palette, QPalette::ColorGroup group) {
    return ToQColor(Mix(ToRgb(palette.color(group, QPalette::Window)),
                        ToRgb(palette.color(group, QPalette::WindowText)), 0.3));
}

// Working the outline out takes some thousand luminances, and every radio
// circle and check box asks for it at every paint: each one found is kept,
// by the three colours it depends on, which change only with the palette.
QColor Outline(const QPalette &palette, QPalette::ColorGroup group) {
    struct Known {
        Rgb window, base, text;
        QColor outline;
    };
    // A palette has three groups; a few palettes (light, dark, a changed
    // desktop scheme) are a handful of entries.
    constexpr std::size_t kKept = 12;
    static std::vector<Known> known;
    const Rgb window = ToRgb(palette.color(group, QPalette::Window));
    const Rgb base = ToRgb(palette.color(group, QPalette::Base));
    const Rgb text = ToRgb(palette.color(group, QPalette::WindowText));
    for (const Known &entry : known)
        if (entry.window == window && entry.base == base && entry.text == text)
            return entry.outline;
    // Aimed a little higher than needed: the circle's smoothed edge blends
    // its pixels with the window.
    const QColor outline = ToQColor(StandOut({window, base}, text, kIndicatorContrast + 0.5));
    if (known.size() == kKept)
        known.erase(known.begin());
    known.push_back({window, base, text, outline});
    return outline;
}

void DrawIndicator(const QStyleOption &option, QPainter &painter, bool radio) {
    const QPalette::ColorGroup group = GroupOf(option);
    const QPalette &palette = option.palette;
    const bool keyboardFocus = (option.state & QStyle::State_HasFocus) &&
                               (option.state & QStyle::State_KeyboardFocusChange);
    QColor inside = palette.color(group, QPalette::Base);
    if (option.state & QStyle::State_Sunken)
        inside = ToQColor(Mix(ToRgb(inside), ToRgb(palette.color(group, QPalette::Text)), 0.15));
    const QColor outline =
        keyboardFocus ? palette.color(group, QPalette::Highlight) : Outline(palette, group);
    const QColor mark = palette.color(group, QPalette::Text);

    const int side = std::min({option.rect.width(), option.rect.height(), kIndicatorSize});
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(option.rect).center());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, radio);
    if (radio) {
        // A disc of the outline colour with the inside over it: the ring's
        // pixels get the whole colour, as a thin stroke's would not.
        const qreal ring = 1.2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(outline);
        painter.drawEllipse(box);
        painter.setBrush(inside);
        painter.drawEllipse(box.adjusted(ring, ring, -ring, -ring));
        if (option.state & QStyle::State_On) {
            const qreal inset = side * 0.3;
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        }
    } else {
        const QRect square = box.toRect();
        painter.fillRect(square, inside);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        if (option.state & (QStyle::State_On | QStyle::State_NoChange)) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            const QRectF r = QRectF(square).adjusted(3, 3, -3, -3);
            QPen pen(mark, 2);
            pen.setCapStyle(Qt::SquareCap);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            if (option.state & QStyle::State_NoChange) {
                painter.drawLine(QPointF(r.left(), r.center().y()),
                                 QPointF(r.right(), r.center().y()));
            } else {
                QPainterPath tick;
                tick.moveTo(r.left(), r.top() + r.height() * 0.5);
                tick.lineTo(r.left() + r.width() * 0.4, r.bottom());
                tick.lineTo(r.right(), r.top());
                painter.drawPath(tick);
            }
        }
    }
    painter.restore();
}

} // namespace

TFormStyle::TFormStyle(const QString &base) : QProxyStyle(base) {}

int TFormStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                            const QWidget *widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicatorSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int TFormStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const {
    // Some styles leave the menu bar to the mouse; this one never does.
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect TFormStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                 SubControl subControl, const QWidget *widget) const {
    if (control == CC_GroupBox) {
        if (const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
            box && !(box->subControls & SC_GroupBoxCheckBox)) {
            switch (subControl) {
            case SC_GroupBoxLabel:
                return CaptionRect(*box);
            case SC_GroupBoxFrame:
                return FrameRect(*box);
            case SC_GroupBoxContents:
                return ContentsRect(*box);
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void TFormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                    QPainter *painter, const QWidget *widget) const {
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QPalette::ColorGroup group = GroupOf(*box);
    const QRect caption = CaptionRect(*box);
    painter->save();
    if (box->subControls & SC_GroupBoxFrame) {
        // The frame line stops either side of the caption.
        QRegion clip(box->rect);
        if (!caption.isEmpty())
            clip -= QRegion(caption);
        painter->setClipRegion(clip);
        painter->setPen(FrameLine(box->palette, group));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(FrameRect(*box).adjusted(0, 0, -1, -1));
        painter->setClipping(false);
    }
    if ((box->subControls & SC_GroupBoxLabel) && !caption.isEmpty()) {
        painter->setPen(box->palette.color(group, QPalette::WindowText));
        painter->drawText(caption.adjusted(kCaptionPadding, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic, box->text);
    }
    painter->restore();
}

void TFormStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const {
    // The entry the keyboard is on is drawn as a pressed one, which every
    // style highlights.
    if (element == CE_MenuBarItem && (option->state & State_Selected) && widget &&
        widget->hasFocus()) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            QStyleOptionMenuItem pressed = *item;
            pressed.state |= State_Sunken;
            QProxyStyle::drawControl(element, &pressed, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TFormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const {
    switch (element) {
    case PE_IndicatorRadioButton:
        DrawIndicator(*option, *painter, true);
        return;
    case PE_IndicatorCheckBox:
        DrawIndicator(*option, *painter, false);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

QIcon TFormStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                               const QWidget *widget) const {
    // Asked by the menu bar (for its overflow button) when it is made and
    // whenever the style changes; the button itself asks later.
    if (standardIcon == SP_ToolBarHorizontalExtensionButton && widget &&
        (qobject_cast<const QMenuBar *>(widget) ||
         qobject_cast<const QMenuBar *>(widget->parentWidget())))
        return {};
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

} // namespace pocherkon
