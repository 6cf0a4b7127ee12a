// The report window on real widgets: its layout and keys, the Save dialog
// driven through the dialog seam, the report file, and the error report.

#include "UiTestSupport.h"

#include "Geometry.h"

#include "captions.h"
#include "report.h"
#include "report_file.h"
#include "sample_report.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

using namespace pocherkon;
using pocherkon::test::BoxSeen;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;

namespace {

ReportLines SampleReport() {
    return test::SampleReport(test::WithMarks(true, false, false, false));
}

void ShowInMemo(const ReportLines &lines) { Form2->SetReport(lines); }

QByteArray FileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray ExpectedBytes(const ReportLines &lines) {
    const std::optional<std::string> bytes = EncodeReport(lines);
    return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

// What the Save dialog was set up with when it ran.
struct SaveDialogSeen {
    bool saving = false;
    QStringList filters;
    QStringList filterPatternMatches; // of a few names, those the filter shows
    bool exactNameProxy = false;
    bool hideFilterDetails = false;
    bool confirmOverwrite = true;
    QString defaultSuffix;
    QString selected;
    QWidget *parent = nullptr;
};

// A Save dialog step: records the dialog, then types the name (if any) and
// presses "Save", or cancels when there is no name.
DialogScript::Step SaveAs(QString name, SaveDialogSeen *seen = nullptr) {
    return [name, seen](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (!files)
            return int(QDialog::Rejected);
        if (seen) {
            seen->saving = files->acceptMode() == QFileDialog::AcceptSave;
            seen->filters = files->nameFilters();
            // The names the filter's pattern lets through, of some alike.
            const QString pattern = files->nameFilters().value(0).section(u'(', 1).chopped(1);
            for (const QString &candidate :
                 {QStringLiteral("Диагноз.txt"), QStringLiteral("Отчет1.txt"),
                  QStringLiteral("Диагноз.doc"), QStringLiteral("Диагноз.txt.bak")})
                if (QDir::match(pattern, candidate))
                    seen->filterPatternMatches.append(candidate);
            seen->exactNameProxy = files->proxyModel() != nullptr;
            seen->hideFilterDetails = files->testOption(QFileDialog::HideNameFilterDetails);
            seen->confirmOverwrite = !files->testOption(QFileDialog::DontConfirmOverwrite);
            seen->defaultSuffix = files->defaultSuffix();
            seen->selected = files->selectedFiles().value(0);
            seen->parent = files->parentWidget();
        }
        if (name.isEmpty())
            return int(QDialog::Rejected);
        files->selectFile(name);
        return int(QDialog::Accepted);
    };
}

} // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLayout();
    void savesTheMemoAsWindows1251();
    void savesTheKeptLinesWhateverTheMemoShows();
    void nameWithoutExtensionGetsTxt();
    void declinedCreationAndCancelWriteNothing();
    void missingFolderReturnsToTheDialog();
    void quoteInTypedNameWritesNoOtherFile();
    void danglingLinkAsksTheCreateQuestion();
    void failedSaveShowsTheErrorBox();
    void modalDisplayKeysAndFocus();
    void followsTheMainWindowsMonitor();

private:
    std::unique_ptr<Forms> forms_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void ReportWindowTest::init() {
    forms_ = std::make_unique<Forms>();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void ReportWindowTest::cleanup() {
    dir_.reset();
    forms_.reset();
}

void ReportWindowTest::windowLayout() {
    TForm2 &form = *Form2;
    QVERIFY(!form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Врачебное заключение"));
    QCOMPARE(form.size(), QSize(582, 470));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    QCOMPARE(form.Memo1->geometry(), QRect(8, 8, 569, 425));
    QVERIFY(form.Memo1->isReadOnly());
    QVERIFY(form.Memo1->document()->isEmpty());
    QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.Memo1->font(), form.font());
    QCOMPARE(form.font(), FormFont());

    QCOMPARE(form.Button1->text(), QStringLiteral("Закрыть"));
    QCOMPARE(form.Button1->geometry(), QRect(504, 440, 75, 25));
    QCOMPARE(form.Button2->text(), QStringLiteral("Сохранить"));
    QCOMPARE(form.Button2->geometry(), QRect(400, 440, 99, 25));
    for (QPushButton *button : {form.Button1, form.Button2}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        // The caption fits inside the button's margins.
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin <=
                button->width());
    }

    // Long lines are not wrapped: one memo line per report line.
    ShowInMemo(SampleReport());
    QCOMPARE(form.Lines(), SampleReport());
    QCOMPARE(form.Memo1->document()->blockCount(), static_cast<int>(SampleReport().size()));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(473, 352));
    QVERIFY(form.Memo1->horizontalScrollBar()->maximum() > 0);
}

void ReportWindowTest::savesTheMemoAsWindows1251() {
    const ReportLines lines = SampleReport();
    ShowInMemo(lines);
    const QString target = dir_->filePath(ToQString(kReportFileName));

    DialogScript script;
    SaveDialogSeen first;
    BoxSeen question;
    script.then(SaveAs(target, &first));
    script.thenBox(&question, QMessageBox::Yes);
    Form2->Button2->click();

    QVERIFY(first.saving);
    // One filter, shown as "Диагноз"; Qt takes patterns in ASCII only, so
    // the pattern holds a wildcard per letter and a proxy model keeps the
    // exact name.
    QCOMPARE(first.filters.size(), 1);
    QVERIFY(first.filters[0].startsWith(QStringLiteral("Диагноз (")));
    QCOMPARE(first.filterPatternMatches, QStringList{QStringLiteral("Диагноз.txt")});
    QVERIFY(first.exactNameProxy);
    QVERIFY(first.hideFilterDetails);
    QVERIFY(!first.confirmOverwrite);
    QCOMPARE(first.defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(QFileInfo(first.selected).fileName(), QStringLiteral("Диагноз.txt"));
    QCOMPARE(first.parent, Form2);

    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(question.text.contains(QDir::toNativeSeparators(target)));
    QCOMPARE(FileBytes(target), ExpectedBytes(lines));
    QVERIFY(FileBytes(target).endsWith("\r\n"));

    // The next save starts from the path confirmed last; saving over the
    // existing file asks nothing and replaces it.
    ShowInMemo(ReportLines{"одна строка"});
    SaveDialogSeen second;
    script.then(SaveAs(target, &second));
    Form2->Button2->click();
    QCOMPARE(second.selected, target);
    QCOMPARE(FileBytes(target), ExpectedBytes(ReportLines{"одна строка"}));
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
}

void ReportWindowTest::savesTheKeptLinesWhateverTheMemoShows() {
    const ReportLines lines = SampleReport();
    ShowInMemo(lines);
    QCOMPARE(Form2->Memo1->document()->blockCount(), static_cast<int>(lines.size()));
    // The memo is only a view of the report: what it shows is not saved.
    Form2->Memo1->setPlainText(QStringLiteral("только на экране"));
    const QString target = dir_->filePath(ToQString(kReportFileName));
    DialogScript script;
    BoxSeen question;
    script.then(SaveAs(target));
    script.thenBox(&question, QMessageBox::Yes);
    Form2->Button2->click();
    QCOMPARE(FileBytes(target), ExpectedBytes(lines));
    QCOMPARE(Form2->Lines(), lines);
    QVERIFY(script.unexpected.isEmpty());
}

void ReportWindowTest::nameWithoutExtensionGetsTxt() {
    ShowInMemo(SampleReport());
    DialogScript script;
    BoxSeen question;
    script.then(SaveAs(dir_->filePath(QStringLiteral("отчет"))));
    script.thenBox(&question, QMessageBox::Yes);
    Form2->Button2->click();
    QCOMPARE(FileBytes(dir_->filePath(QStringLiteral("отчет.txt"))), ExpectedBytes(SampleReport()));
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("отчет"))));
    QVERIFY(script.unexpected.isEmpty());
}

void ReportWindowTest::declinedCreationAndCancelWriteNothing() {
    ShowInMemo(SampleReport());
    const QString target = dir_->filePath(ToQString(kReportFileName));

    // "No" to the create question brings the dialog back; cancelling it then
    // ends the command.
    DialogScript script;
    BoxSeen question;
    SaveDialogSeen again;
    script.then(SaveAs(target));
    script.thenBox(&question, QMessageBox::No);
    script.then(SaveAs(QString(), &again));
    Form2->Button2->click();
    QCOMPARE(script.pending(), std::size_t{0});
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(again.selected, target);
    QVERIFY(QDir(dir_->path()).isEmpty());

    // Cancelling at once: no question, no file, no message.
    script.then(SaveAs(QString()));
    Form2->Button2->click();
    QVERIFY(QDir(dir_->path()).isEmpty());
    QVERIFY(script.unexpected.isEmpty());
    QCOMPARE(Form2->Lines(), SampleReport());
}

void ReportWindowTest::missingFolderReturnsToTheDialog() {
    ShowInMemo(SampleReport());
    const QString missing = dir_->filePath(QStringLiteral("нет такой"));
    DialogScript script;
    BoxSeen warning;
    script.then(SaveAs(missing + QStringLiteral("/x.txt")));
    script.thenBox(&warning, QMessageBox::Ok);
    script.then(SaveAs(QString()));
    Form2->Button2->click();
    QCOMPARE(script.pending(), std::size_t{0});
    QCOMPARE(warning.title, QStringLiteral("Почеркон"));
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(warning.text.contains(QDir::toNativeSeparators(missing)));
    QVERIFY(QDir(dir_->path()).isEmpty());
    QVERIFY(script.unexpected.isEmpty());
}

// Qt's dialog reads '"' as quoting a list of names: these would have
// written report.txt, w.txt and f.txt. Typed into the real dialog's name
// field and accepted with its own "Save", each is refused with a warning
// while the dialog stays open; a name without the quote is then saved.
// A dialog that ends with such a name in the field anyway comes back.
void ReportWindowTest::quoteInTypedNameWritesNoOtherFile() {
    ShowInMemo(SampleReport());
    QDir folder(dir_->path());
    QVERIFY(folder.mkdir(QStringLiteral("sub")));
    const QString existing = folder.filePath(QStringLiteral("report.txt"));
    const QByteArray old = QByteArrayLiteral("old report\r\n");
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const QStringList quoted = {QStringLiteral("my\"report.txt"), QStringLiteral("sub/q\"w.txt"),
                                QStringLiteral("a<b>c|d:e\"f"), QStringLiteral("\"report.txt\"")};
    const QString plain = QStringLiteral("my report.txt");

    struct Attempt {
        BoxSeen warning;
        bool fromTheDialog = false;
        bool stayedOpen = false;
    };
    std::vector<Attempt> attempts(quoted.size());
    bool fieldFound = false;
    bool savedByTheDialog = false;
    BoxSeen question;
    DialogScript script;
    script.then([&](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        auto *field =
            files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        auto *buttons =
            files ? files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")) : nullptr;
        QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        fieldFound = field && save;
        if (!fieldFound)
            return int(QDialog::Rejected);
        files->setDirectory(dir_->path());
        bool finished = false;
        QObject::connect(files, &QDialog::finished, files, [&finished] { finished = true; });
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            script.thenBox(&attempts[i].warning, QMessageBox::Ok);
            field->clear();
            QTest::keyClicks(field, quoted[i]);
            save->click();
            attempts[i].stayedOpen = !finished && files->result() == 0;
            attempts[i].fromTheDialog = attempts[i].warning.parent == files;
        }
        field->clear();
        QTest::keyClicks(field, plain);
        script.thenBox(&question, QMessageBox::Yes);
        save->click();
        savedByTheDialog = finished;
        return files->result();
    });
    Form2->Button2->click();
    QVERIFY(fieldFound);
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const Attempt &a = attempts[i];
        QVERIFY2(a.stayedOpen, qPrintable(quoted[i]));
        QVERIFY2(a.fromTheDialog, qPrintable(quoted[i]));
        QCOMPARE(a.warning.title, QStringLiteral("Почеркон"));
        QCOMPARE(a.warning.icon, QMessageBox::Warning);
        QCOMPARE(a.warning.text, ToQString(kQuoteInNameWarning).arg(quoted[i]));
    }
    QVERIFY(savedByTheDialog);
    QCOMPARE(FileBytes(folder.filePath(plain)), ExpectedBytes(SampleReport()));

    // Ended with the quoted name still in the field, as a dialog that is not
    // Qt's own "Save" might: the name is checked all the same.
    BoxSeen warning;
    script.then([&](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        auto *field =
            files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!field)
            return int(QDialog::Rejected);
        files->setDirectory(dir_->path());
        field->clear();
        QTest::keyClicks(field, quoted[0]);
        return int(QDialog::Accepted);
    });
    script.thenBox(&warning, QMessageBox::Ok);
    script.then(SaveAs(QString()));
    Form2->Button2->click();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
    QCOMPARE(warning.text, ToQString(kQuoteInNameWarning).arg(quoted[0]));
    QCOMPARE(warning.parent, Form2);

    QCOMPARE(FileBytes(existing), old);
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{plain, QStringLiteral("report.txt"), QStringLiteral("sub")}));
    QVERIFY(QDir(folder.filePath(QStringLiteral("sub")))
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// The file a dangling link names does not exist yet: the create question
// comes first, and the file is made where the link points.
void ReportWindowTest::danglingLinkAsksTheCreateQuestion() {
    ShowInMemo(SampleReport());
    QDir folder(dir_->path());
    QVERIFY(folder.mkdir(QStringLiteral("real")));
    const QString link = folder.filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(QStringLiteral("real/later.txt"), link));

    DialogScript script;
    BoxSeen question;
    script.then(SaveAs(link));
    script.thenBox(&question, QMessageBox::No);
    script.then(SaveAs(link));
    script.thenBox(&question, QMessageBox::Yes);
    Form2->Button2->click();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));
    QCOMPARE(question.icon, QMessageBox::Question);
    QVERIFY(question.text.contains(QDir::toNativeSeparators(link)));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(FileBytes(folder.filePath(QStringLiteral("real/later.txt"))),
             ExpectedBytes(SampleReport()));
}

void ReportWindowTest::failedSaveShowsTheErrorBox() {
    // A folder where the file should go: it exists, so nothing is asked,
    // and it cannot be written as a file.
    const QString target = dir_->filePath(ToQString(kReportFileName));
    QVERIFY(QDir().mkdir(target));
    const ReportLines lines = SampleReport();

    DialogScript script;
    BoxSeen error;
    bool visibleDuringError = false;
    QString memoDuringError;
    // Through the real modal report window, as "Диагноз" shows it.
    script.then([&](QDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            static_cast<TForm2 &>(dialog).Button2->click();
            dialog.close();
        });
        QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-1); }); // never hang
        return dialog.exec();
    });
    script.then(SaveAs(target));
    script.then([&](QDialog &dialog) {
        visibleDuringError = Form2->isVisible();
        memoDuringError = Form2->Memo1->toPlainText();
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        if (box)
            error = pocherkon::test::Describe(*box);
        return int(QMessageBox::Ok);
    });
    Form1->N7->trigger();
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

    const std::string message =
        "Cannot create file \"" + QDir::toNativeSeparators(target).toStdString() + "\". ";
    QCOMPARE(error.title, QStringLiteral("Почеркон"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(error.format, Qt::PlainText);
    QCOMPARE(error.parent, Form2);
    QVERIFY2(error.text.startsWith(ToQString(message)), qPrintable(error.text));
    QVERIFY(error.text.size() > static_cast<qsizetype>(ToQString(message).size()) + 1);
    QVERIFY(error.text.endsWith(u'.'));
    QVERIFY(!error.text.endsWith(QLatin1String("..")));
    QVERIFY(visibleDuringError);
    QVERIFY(!memoDuringError.isEmpty());
    QCOMPARE(Form2->Memo1->toPlainText(), memoDuringError);
    QVERIFY(QFileInfo(target).isDir());
}

void ReportWindowTest::modalDisplayKeysAndFocus() {
    TForm2 &form = *Form2;
    ShowInMemo(SampleReport());
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));

    struct Seen {
        bool modal = false;
        QWidget *focus = nullptr;
        bool openAfterEscape = false;
        bool openAfterEnterInMemo = false;
        bool openAfterEnterOnSave = false;
    };
    Seen first, second;
    DialogScript script;
    const auto runModal = [&script](Seen *seen, bool leaveWithSaveFocused) {
        script.then([seen, leaveWithSaveFocused, &script](QDialog &dialog) {
            QTimer::singleShot(0, &dialog, [&, seen, leaveWithSaveFocused] {
                TForm2 &window = static_cast<TForm2 &>(dialog);
                QApplication::setActiveWindow(&window);
                if (!QTest::qWaitForWindowActive(&window))
                    return window.done(-1);
                seen->modal = window.isModal() && QApplication::activeModalWidget() == &window;
                seen->focus = QApplication::focusWidget();
                QTest::keyClick(&window, Qt::Key_Escape);
                seen->openAfterEscape = window.isVisible();
                window.Memo1->setFocus();
                QTest::keyClick(window.Memo1, Qt::Key_Return);
                seen->openAfterEnterInMemo = window.isVisible();
                // Enter on the focused "Сохранить" presses it: the Save
                // dialog comes up, and is cancelled.
                window.Button2->setFocus();
                script.then(SaveAs(QString()));
                QTest::keyClick(window.Button2, Qt::Key_Return);
                seen->openAfterEnterOnSave = window.isVisible();
                if (leaveWithSaveFocused) {
                    window.close(); // the close box
                } else {
                    window.Button1->setFocus();
                    QTest::keyClick(window.Button1, Qt::Key_Enter);
                }
            });
            QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-1); }); // never hang
            return dialog.exec();
        });
    };

    runModal(&first, true);
    Form1->N7->trigger();
    QVERIFY(!form.isVisible());
    // The window was moved by the user; the next showing keeps that place
    // and the focus where it was left.
    form.move(100, 120);
    runModal(&second, false);
    Form1->N7->trigger();
    QVERIFY(!form.isVisible());
    QCOMPARE(script.pending(), std::size_t{0});
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(u',')));

    for (const Seen *seen : {&first, &second}) {
        QVERIFY(seen->modal);
        QVERIFY(seen->openAfterEscape);
        QVERIFY(seen->openAfterEnterInMemo);
        QVERIFY(seen->openAfterEnterOnSave);
    }
    QCOMPARE(first.focus, form.Memo1);
    QCOMPARE(second.focus, form.Button2);
    QCOMPARE(form.pos(), QPoint(100, 120));
}

// Two monitors side by side, faked through the screens' seam: with the main
// window moved to the left one, the report opens there, at its first place's
// offset from that monitor's corner.
void ReportWindowTest::followsTheMainWindowsMonitor() {
    const std::vector<Monitor> monitors{{{0, 0, 1280, 1024}, {0, 0, 1280, 994}},
                                        {{-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}}};
    const ScopedMonitors fake([monitors] { return monitors; });
    TForm1 &main = *Form1;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.move(-1000, 100);
    QCOMPARE(main.frameGeometry().left(), -1000);

    QPoint seen;
    Dialogs::ScopedRunner runner([&seen](QDialog &dialog) {
        dialog.show();
        seen = dialog.frameGeometry().topLeft();
        dialog.hide();
        return int(QDialog::Accepted);
    });
    main.N7->trigger();
    QCOMPARE(seen, QPoint(-1280 + 473, 352));
}

POCHERKON_UI_TEST_MAIN(ReportWindowTest)
#include "tst_report_window.moc"
