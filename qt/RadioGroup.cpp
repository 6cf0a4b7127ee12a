#include "RadioGroup.h"

#include "Geometry.h"

#include <QEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace pocherkon {
namespace {

// Room between the inside of the box frame and the column of options.
constexpr int kLeftMargin = 5;

} // namespace

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent) {
    buttons_.reserve(items.size());
    for (const QString &item : items) {
        auto *button = new QRadioButton(item, this);
        connect(button, &QRadioButton::toggled, this, &TRadioGroup::updateTabStops);
        buttons_.append(button);
    }
    arrangeButtons();
    updateTabStops();
}

int TRadioGroup::itemIndex() const {
    for (int i = 0; i < count(); ++i)
        if (buttons_[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < count()) {
        buttons_[index]->setChecked(true);
        return;
    }
    // Auto-exclusive buttons refuse to be cleared one by one.
    for (QRadioButton *button : buttons_) {
        if (button->isChecked()) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }
    updateTabStops();
}

// Tab stops only at the chosen option (at every one while none is chosen);
// the arrow keys move between the options.
void TRadioGroup::updateTabStops() {
    const int chosen = itemIndex();
    for (int i = 0; i < count(); ++i)
        buttons_[i]->setFocusPolicy(chosen < 0 || i == chosen ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::resizeEvent(QResizeEvent *event) {
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void TRadioGroup::changeEvent(QEvent *event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        arrangeButtons();
}

QRect GroupBoxContents(const QGroupBox &box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!box.title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                       &box);
}

// Inside the frame, the height is shared out evenly between the options;
// what does not divide evenly is split above and below the column. Where
// the style puts the caption matters, so the frame's inside comes from it.
void TRadioGroup::arrangeButtons() {
    if (buttons_.isEmpty())
        return;
    const QRect inside = GroupBoxContents(*this);
    const int left = inside.left() + kLeftMargin;
    // The column may use the frame's own margin on the right, up to the pixel
    // before the frame line.
    const int right = width() - 3;
    const QRect column(left, inside.top(), std::max(0, right - left + 1), inside.height());
    const std::vector<Rect> rows = ArrangeOptions(FromQRect(column), count());
    for (int i = 0; i < count(); ++i)
        buttons_[i]->setGeometry(ToQRect(rows[static_cast<std::size_t>(i)]));
}

} // namespace pocherkon
