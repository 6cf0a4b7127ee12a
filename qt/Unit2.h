#pragma once

#include "report.h"

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>
#include <string_view>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace pocherkon {

// The Save dialog's settings and the name last confirmed in it. The Qt file
// dialog itself is built each time it runs.
class TSaveDialog {
public:
    // Initially the bare default name; after a confirmed choice its full
    // path, where the next save starts.
    QString FileName;

    TSaveDialog();

    // Runs the dialog modally; true when the user confirmed a name, now in
    // FileName. The name's folder must exist, and a file that does not exist
    // yet is created only after the user agrees; otherwise the dialog comes
    // back. An existing file is replaced without a question.
    bool Execute(QWidget *parent);
};

// The report window: the last report, read-only, with "Закрыть" and
// "Сохранить". Made hidden when first needed and shown modally by "Диагноз".
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    QPlainTextEdit *Memo1;
    QPushButton *Button1; // "Закрыть"
    QPushButton *Button2; // "Сохранить"
    TSaveDialog SaveDialog1;

    // The report text's context menu, opened by the right mouse button, the
    // context-menu key and Shift+F10, and the window's keys: Ctrl+C, Ctrl+A
    // and Ctrl+P as in the menu, Ctrl+S as "Сохранить".
    QMenu *PopupMenu1;
    QAction *CopyItem;      // "Копировать", enabled while text is selected
    QAction *SelectAllItem; // "Выделить всё"
    QAction *PrintItem;     // "Печать…"
    QAction *SaveKey;       // Ctrl+S

    // The printer the print dialog last set up; it keeps the user's choices
    // for the next print in this run.
    QPrinter &Printer();
    // The family the report is printed in: the text's own where it scales.
    QString PrintFamily() const;

    // The report the window was given, line by line: what saving, printing
    // and copying use. The memo only displays it, from its first line.
    const ReportLines &Lines() const { return report_; }
    void SetReport(ReportLines report);

    void setVisible(bool visible) override;

public slots:
    void Button1Click();
    void Button2Click();
    void PrintItemClick();
    // Copies the part of the report selected in the memo, lines separated
    // by line feeds; nothing when no text is selected.
    void CopyItemClick();
    // Opens the context menu at a point of the text's viewport.
    void PopupMenu1Popup(const QPoint &at);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CreateCommands();

    // Where the outer top-left corner of the window in the given frame
    // goes when it is wanted at `wanted`: on the main window's screen, whole.
    QPoint OnMainWindowScreen(QPoint wanted, const QMargins &frame) const;

    ReportLines report_;
    QPointer<QWidget> lastFocus_;
    std::unique_ptr<QPrinter> printer_;
};

extern TForm2 *Form2;

} // namespace pocherkon
