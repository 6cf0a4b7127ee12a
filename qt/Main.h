#pragma once

#include "Host.h"
#include "selection.h"

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QMenuBar;

namespace pocherkon {

class TRadioGroup;

// The main window: the questionnaire and the menu through which every
// command is reached. The radio groups and check boxes hold the
// questionnaire state themselves.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QMenuBar *MainMenu1;
    QAction *N1; // opens the drop-down below
    QAction *N2;
    QAction *N3;
    QAction *N4;
    QAction *N5;
    QAction *N6;
    QAction *N7;
    QAction *N8;

    TRadioGroup *RG1;
    TRadioGroup *RG2;
    TRadioGroup *RG3;
    TRadioGroup *RG4;
    TRadioGroup *RG5;
    TRadioGroup *RG6;
    TRadioGroup *RG7;
    TRadioGroup *RG8;
    TRadioGroup *RG9;
    TRadioGroup *RG11;
    TRadioGroup *RG12;
    TRadioGroup *RG13;
    TRadioGroup *RG14;

    QGroupBox *GroupBox1;
    QCheckBox *B1;
    QCheckBox *B2;
    QCheckBox *B3;
    QCheckBox *B4;

    void setVisible(bool visible) override;

    // The questionnaire state as the controls hold it now.
    TSelection Snapshot() const;
    void Apply(const TSelection &selection);

    // What the commands run against; it owns the report window it makes.
    THost &Host() { return host_; }

public slots:
    void N2Click(); // "Очистить"
    void N3Click(); // "О программе"
    void N4Click(); // "Источник"
    void N5Click(); // "Как проводить исследование"
    void N6Click(); // "Выход"
    void N7Click(); // "Диагноз"
    void N8Click(); // "Образцы для исследования"

    // Opens the menu bar for the keyboard, its first entry highlighted; as
    // F10 and Alt do.
    void OpenMenuFromKeyboard();

protected:
    void changeEvent(QEvent *event) override;

private:
    void CreateMenu();
    void Run(Command command);
    void CreateControls();
    // Back to the control that had the keyboard focus before a command, on
    // the chosen option where that is a radio button.
    void GiveFocusBack();
    // Where the outer top-left corner of the window in the given frame
    // first goes.
    QPoint FirstPlace(const QMargins &frame) const;

    bool placed_ = false;
    // The last control of the questionnaire that had the focus: the menu
    // bar or a modal window holds it while a command runs.
    QPointer<QWidget> lastControl_;
    QMetaObject::Connection focusWatch_;
    THost host_;
};

extern TForm1 *Form1;

// How "Выход" ends the process. It normally ends it at once with the given
// exit code, without closing any window; a test installs its own function.
// Returns the function installed before; an empty one restores the default.
using ExitProcessFunction = std::function<void(int)>;
ExitProcessFunction SetExitProcess(ExitProcessFunction function);

} // namespace pocherkon
