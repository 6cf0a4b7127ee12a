#include "Unit2.h"

#include "Accessibility.h"
#include "Application.h"
#include "Dialogs.h"
#include "Geometry.h"
#include "Main.h"
#include "Text.h"
#include "captions.h"
#include "commands.h"
#include "layout.h"
#include "placement.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QWindow>

#include <algorithm>

namespace pocherkon {

TForm2 *Form2 = nullptr;

namespace {

// Qt reads the patterns of a name filter in ASCII only: every other
// character of the pattern becomes the one-character wildcard.
QString AsciiPattern(const QString &pattern) {
    QString ascii = pattern;
    for (QChar &c : ascii)
        if (c.unicode() > 0x7f)
            c = u'?';
    return ascii;
}

// Shows folders and the files of exactly one name, which the wildcard
// pattern alone would not pin down.
class ExactNameFilter : public QSortFilterProxyModel {
public:
    ExactNameFilter(QString name, QObject *parent)
        : QSortFilterProxyModel(parent), name_(std::move(name)) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || files->fileName(index) == name_;
    }

private:
    QString name_;
};

// The name field's text; empty for a native dialog, which has none.
QString TypedName(const QFileDialog &dialog) {
    const auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QString();
}

// The dialog's names: '/' alone separates folders, and case tells names
// apart.
const FileNameRules kNameRules{"/", [](std::string_view a, std::string_view b) { return a == b; }};

// Qt's dialog reads '"' as quoting a list of names ("a" "b"), so a name
// holding one would be taken for another file. It is refused while the
// dialog stays open.
class SaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QString typed = TypedName(*this);
        if (typed.contains(u'"')) {
            Dialogs::ShowWarning(this, ToQString(*TypedNameRefusal(ToUtf8(typed), {}, kNameRules)));
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

TSaveDialog::TSaveDialog() : FileName(ToQString(kReportFileName)) {}

bool TSaveDialog::Execute(QWidget *parent) {
    SaveFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString pattern = ToQString(kReportFilterPattern);
    dialog.setNameFilter(
        QStringLiteral("%1 (%2)").arg(ToQString(kReportFilterName), AsciiPattern(pattern)));
    dialog.setProxyModel(new ExactNameFilter(pattern, &dialog));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(ToQString(kReportDefaultExtension));
    dialog.selectFile(FileName);

    while (Dialogs::Run(dialog) == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return false;
        const QFileInfo file(chosen.first());
        // Never a file other than the one typed: the dialog's reading of the
        // name field is checked against the field itself.
        if (const auto refusal =
                TypedNameRefusal(ToUtf8(TypedName(dialog)), ToUtf8(file.fileName()), kNameRules)) {
            Dialogs::ShowWarning(parent, ToQString(*refusal));
            continue;
        }
        const QString folder = QDir::toNativeSeparators(file.absolutePath());
        if (!QFileInfo(file.absolutePath()).isDir()) {
            Dialogs::ShowWarning(parent, ToQString(kMissingFolderWarning).arg(folder));
            continue;
        }
        const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
        // A dangling link counts as missing: the file it names is created.
        if (!file.exists() && !Dialogs::AskYesNo(parent, ToQString(kCreateFilePrompt).arg(path)))
            continue;
        FileName = file.absoluteFilePath();
        return true;
    }
    return false;
}

TForm2::TForm2(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(ToQString(kReportWindowCaption));
    // A dialog in the window system's sense, so that it is tied to the main
    // window it blocks (transient for it), yet with the buttons of a full
    // window.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    setFixedSize(ToQSize(kForm2ClientSize));
    // The outer corner, frame included, as for every placing of the window.
    move(ToQPoint(kForm2FirstPosition));

    Memo1 = new QPlainTextEdit(this);
    UseReportTextAccessible(*Memo1);
    Memo1->setGeometry(ToQRect(kMemo1Place.rect));
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    Button1 = new QPushButton(PlainCaption(kButton1Caption), this);
    Button1->setGeometry(ToQRect(kButton1Place.rect));
    Button2 = new QPushButton(PlainCaption(kButton2Caption), this);
    Button2->setGeometry(ToQRect(kButton2Place.rect));
    // Neither is a default button: Enter presses only the focused one.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(ToQString(kMemo1AccessibleName));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));

    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);
    Memo1->setFocus();

    CreateCommands();
}

void TForm2::SetReport(ReportLines report) {
    report_ = std::move(report);
    QStringList lines;
    for (const std::string &line : report_)
        lines.append(ToQString(line));
    Memo1->setPlainText(lines.join(u'\n'));
    // The report opens at its title rather than at its last line.
    Memo1->moveCursor(QTextCursor::Start);
}

void TForm2::Button1Click() { done(QDialog::Accepted); }

// Through the main window's host, as every command.
void TForm2::Button2Click() {
    if (Form1)
        SaveReport(Form1->Host(), Lines());
}

void TForm2::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        // Escape does not close the report.
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Placed and tied to the main window before the window system shows it.
void TForm2::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // Where the user left it, or where it was moved while hidden: the
        // position of a window includes its frame. Before the window is
        // framed, the main window's frame is the best guess.
        const QPoint wanted = pos();
        PlaceFramed(
            *this, Form1 ? FrameMargins(*Form1) : QMargins(),
            [this, wanted](const QMargins &frame) { return OnMainWindowScreen(wanted, frame); });
        winId(); // the native window, for the ties below
        // Tied to the main window it blocks: the window manager keeps it
        // above that window and minimises and restores the two together.
        // Set once: setting it again would unsettle the focus.
        if (Form1 && Form1->isVisible() && Form1->windowHandle() && windowHandle() &&
            windowHandle()->transientParent() != Form1->windowHandle())
            windowHandle()->setTransientParent(Form1->windowHandle());
        // Closed while minimised (from a taskbar, or before the window
        // system's restore had reached it), it would open minimised next
        // time: out of sight, with the main window blocked behind it.
        if (windowState() & Qt::WindowMinimized)
            setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    QDialog::setVisible(visible);
}

void TForm2::showEvent(QShowEvent *event) {
    // The focus where it was when the window was closed: the window system
    // may have moved it to the main window meanwhile.
    if (lastFocus_)
        lastFocus_->setFocus();
    QDialog::showEvent(event);
}

void TForm2::hideEvent(QHideEvent *event) {
    lastFocus_ = focusWidget();
    QDialog::hideEvent(event);
}

// The window opens on the main window's screen, and whole: where it would
// open on another screen it is brought over at the same offset from that
// screen's top-left corner; where it would not fit in the screen's free
// area (without panels) it moves left and up just enough, its title bar
// and buttons first on a screen too small for all of it.
QPoint TForm2::OnMainWindowScreen(QPoint wanted, const QMargins &frame) const {
    if (!Form1)
        return wanted;
    return ToQPoint(PlaceOnMainWindowsMonitor(Monitors(), FromQRect(Form1->frameGeometry()),
                                              FromQPoint(wanted),
                                              FromQSize(size().grownBy(frame))));
}

} // namespace pocherkon
