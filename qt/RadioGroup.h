#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace pocherkon {

// The inside of a group box's frame, below its caption, as the style draws
// them.
QRect GroupBoxContents(const QGroupBox &box);

// A captioned box of mutually exclusive options in one column, spread evenly
// over the box's height. The selected option is an index into the list,
// -1 when none is selected.
class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);

    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton *button(int index) const { return buttons_.value(index); }
    const QList<QRadioButton *> &buttons() const { return buttons_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void arrangeButtons();
    void updateTabStops();

    QList<QRadioButton *> buttons_;
};

} // namespace pocherkon
