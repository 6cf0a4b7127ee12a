#include "Main.h"

#include "Application.h"
#include "Geometry.h"
#include "RadioGroup.h"
#include "Text.h"
#include "config.h"
#include "layout.h"
#include "model.h"
#include "placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QShortcut>
#include <QWindow>

#include <algorithm>

namespace pocherkon {

TForm1 *Form1 = nullptr;

namespace {

struct GroupMember {
    std::string_view name;
    TRadioGroup *TForm1::*member;
};
const GroupMember kGroupMembers[] = {
    {"RG1", &TForm1::RG1},   {"RG2", &TForm1::RG2},   {"RG3", &TForm1::RG3},
    {"RG4", &TForm1::RG4},   {"RG5", &TForm1::RG5},   {"RG6", &TForm1::RG6},
    {"RG7", &TForm1::RG7},   {"RG8", &TForm1::RG8},   {"RG9", &TForm1::RG9},
    {"RG11", &TForm1::RG11}, {"RG12", &TForm1::RG12}, {"RG13", &TForm1::RG13},
    {"RG14", &TForm1::RG14},
};

struct MarkMember {
    std::string_view name;
    QCheckBox *TForm1::*member;
};
const MarkMember kMarkMembers[] = {
    {"B1", &TForm1::B1}, {"B2", &TForm1::B2}, {"B3", &TForm1::B3}, {"B4", &TForm1::B4}};

TRadioGroup *TForm1::*GroupMemberOf(std::string_view name) {
    for (const auto &entry : kGroupMembers)
        if (entry.name == name)
            return entry.member;
    return nullptr;
}

QCheckBox *TForm1::*MarkMemberOf(std::string_view name) {
    for (const auto &entry : kMarkMembers)
        if (entry.name == name)
            return entry.member;
    return nullptr;
}

// The menu's entries that have members of their own.
const std::pair<std::string_view, QAction * TForm1::*> kMenuMembers[] = {
    {"N1", &TForm1::N1}, {"N2", &TForm1::N2}, {"N3", &TForm1::N3}, {"N4", &TForm1::N4},
    {"N5", &TForm1::N5}, {"N6", &TForm1::N6}, {"N7", &TForm1::N7}, {"N8", &TForm1::N8}};

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ToQString(ApplicationTitle));
    setFont(FormFont());
    CreateMenu();
    CreateControls();
    // The size never changes: no frame dragging, and maximising cannot
    // enlarge it either.
    setFixedSize(kForm1ClientSize.width, kForm1ClientSize.height + MainMenu1->sizeHint().height());
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && centralWidget()->isAncestorOf(now))
            lastControl_ = now;
    });
    // First focus: the chosen option of the first group.
    RG1->button(RG1->itemIndex())->setFocus();
    // F10 opens the menu bar from the keyboard, as Alt does.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TForm1::OpenMenuFromKeyboard);
}

// The controls give up the focus as they go; nothing is to be kept then.
TForm1::~TForm1() { disconnect(focusWatch_); }

// Qt's menu bar goes into its keyboard mode on a tap of Alt alone (its
// style allows that, see TFormStyle); F10 passes for such a tap.
void TForm1::OpenMenuFromKeyboard() {
    // The press must read as Alt held; Qt 6 reports a modifier key's own
    // modifier flag inverted, so the flag to give depends on the version.
    const bool inverted =
        QKeyEvent(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier).modifiers() ==
        Qt::AltModifier;
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt,
                    inverted ? Qt::NoModifier : Qt::AltModifier);
    QCoreApplication::sendEvent(this, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, inverted ? Qt::AltModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
}

void TForm1::CreateMenu() {
    MainMenu1 = new QMenuBar(this);
    // Kept inside the window, so the client area is the same on every desktop.
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);

    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    std::vector<std::pair<std::string_view, QMenu *>> dropDowns;
    for (const MenuEntry &entry : MainMenuEntries()) {
        QMenu *parent = nullptr;
        for (const auto &[name, menu] : dropDowns)
            if (name == entry.parent)
                parent = menu;
        QAction *action = nullptr;
        if (!entry.command) {
            QMenu *menu = MainMenu1->addMenu(PlainCaption(entry.caption));
            dropDowns.emplace_back(entry.name, menu);
            action = menu->menuAction();
        } else if (parent) {
            action = parent->addAction(PlainCaption(entry.caption));
        } else {
            action = MainMenu1->addAction(PlainCaption(entry.caption));
        }
        action->setObjectName(ToQString(entry.name));
        for (const auto &[name, member] : kMenuMembers)
            if (name == entry.name)
                this->*member = action;
        // Qt leaves the focus on the menu bar when a command chosen from the
        // keyboard opened a modal window; every command gives it back.
        if (entry.command)
            connect(action, &QAction::triggered, this, [this, command = *entry.command] {
                Run(command);
                GiveFocusBack();
            });
    }
}

void TForm1::Run(Command command) { RunCommand(command, host_); }

void TForm1::GiveFocusBack() {
    QWidget *control = lastControl_;
    if (!control)
        control = RG1->button(RG1->itemIndex());
    // An option no longer chosen ("Очистить") hands over to the one that is.
    if (auto *group = qobject_cast<TRadioGroup *>(control->parentWidget()))
        if (QRadioButton *chosen = group->button(group->itemIndex()))
            control = chosen;
    control->setFocus(Qt::OtherFocusReason);
}

// Created in tab order, which Qt takes as the focus chain.
void TForm1::CreateControls() {
    auto *client = new QWidget(this);
    client->setFixedSize(ToQSize(kForm1ClientSize));
    setCentralWidget(client);

    for (const ControlPlace &place : Form1Layout()) {
        if (place.name == kMarksBoxName) {
            GroupBox1 = new QGroupBox(ToQString(kMarksCaption), client);
            GroupBox1->setObjectName(ToQString(place.name));
            GroupBox1->setGeometry(ToQRect(place.rect));
            // A style that draws the caption above the frame rather than on
            // it moves the marks down by as much.
            const int shift =
                std::max(0, GroupBoxContents(*GroupBox1).top() - MarksLayout()[0].rect.top + 1);
            for (const ControlPlace &markPlace : MarksLayout()) {
                const MarkModel *mark = FindMark(markPlace.name);
                auto *box = new QCheckBox(PlainCaption(mark->caption), GroupBox1);
                box->setObjectName(ToQString(markPlace.name));
                box->setGeometry(ToQRect(markPlace.rect).translated(0, shift));
                this->*MarkMemberOf(markPlace.name) = box;
            }
            continue;
        }
        const GroupModel *group = FindGroup(place.name);
        QStringList items;
        for (std::string_view option : group->options)
            items.append(PlainCaption(option));
        auto *radioGroup = new TRadioGroup(ToQString(group->caption), items, client);
        radioGroup->setObjectName(ToQString(place.name));
        radioGroup->setGeometry(ToQRect(place.rect));
        radioGroup->setItemIndex(group->defaultIndex);
        this->*GroupMemberOf(place.name) = radioGroup;
    }
}

TSelection TForm1::Snapshot() const {
    TSelection selection;
    for (const GroupModel &group : Groups())
        selection.*group.field = (this->*GroupMemberOf(group.name))->itemIndex();
    for (const MarkModel &mark : Marks())
        selection.*mark.field = (this->*MarkMemberOf(mark.name))->isChecked();
    return selection;
}

void TForm1::Apply(const TSelection &selection) {
    for (const GroupModel &group : Groups())
        (this->*GroupMemberOf(group.name))->setItemIndex(selection.*group.field);
    for (const MarkModel &mark : Marks())
        (this->*MarkMemberOf(mark.name))->setChecked(selection.*mark.field);
}

void TForm1::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // Maximising must not change the size; the window stays as it is.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            },
            Qt::QueuedConnection);
}

// Placed before the window system first shows it; later showings keep the
// place the user left it at.
void TForm1::setVisible(bool visible) {
    if (visible && !placed_) {
        placed_ = true;
        PlaceFramed(*this, QMargins(), [this](const QMargins &frame) { return FirstPlace(frame); });
    }
    QMainWindow::setVisible(visible);
}

// Centred on the whole desktop (all screens together), and kept inside the
// free part (without panels) of the screen it lands on.
QPoint TForm1::FirstPlace(const QMargins &frame) const {
    return ToQPoint(PlaceMainWindow(Monitors(), FromQSize(size().grownBy(frame))));
}

void TForm1::N2Click() { Run(Command::Reset); }

void TForm1::N3Click() { Run(Command::About); }

void TForm1::N4Click() { Run(Command::Source); }

void TForm1::N5Click() { Run(Command::Walkthrough); }

void TForm1::N6Click() { Run(Command::Exit); }

void TForm1::N7Click() { Run(Command::Report); }

void TForm1::N8Click() { Run(Command::Needed); }

} // namespace pocherkon
