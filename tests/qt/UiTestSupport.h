#pragma once

#include "Application.h"
#include "Dialogs.h"
#include "Main.h"
#include "Text.h"
#include "Unit2.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

namespace pocherkon::test {

// The two windows, made as main() makes them, and registered where the
// menu commands look for them.
class Forms {
public:
    Forms() : form1(std::make_unique<TForm1>()), form2(std::make_unique<TForm2>()) {
        Form1 = form1.get();
        Form2 = form2.get();
    }
    ~Forms() {
        Form2 = nullptr;
        Form1 = nullptr;
    }
    Forms(const Forms &) = delete;
    Forms &operator=(const Forms &) = delete;

    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
};

// What a message box showed.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    QWidget *parent = nullptr;
};

inline BoxSeen Describe(const QMessageBox &box) {
    return {box.windowTitle(),     box.text(),       box.icon(),
            box.standardButtons(), box.textFormat(), box.parentWidget()};
}

// Answers modal dialogs in order, one step per dialog, through the dialog
// seam. A dialog arriving with no step left is recorded and rejected, so a
// test never waits on a modal loop.
class DialogScript {
public:
    using Step = std::function<int(QDialog &)>;

    DialogScript()
        : runner_([this](QDialog &dialog) {
              if (steps_.empty()) {
                  unexpected.append(QString::fromLatin1(dialog.metaObject()->className()) +
                                    QLatin1String(" \"") + dialog.windowTitle() + QLatin1Char('"'));
                  return static_cast<int>(QDialog::Rejected);
              }
              Step step = std::move(steps_.front());
              steps_.pop_front();
              return step(dialog);
          }) {}

    void then(Step step) { steps_.push_back(std::move(step)); }

    // A message box: records what it showed and answers with the button.
    void thenBox(BoxSeen *seen, QMessageBox::StandardButton answer) {
        then([seen, answer](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            if (!box)
                return static_cast<int>(QDialog::Rejected);
            *seen = Describe(*box);
            return static_cast<int>(answer);
        });
    }

    std::size_t pending() const { return steps_.size(); }

    QStringList unexpected;

private:
    Dialogs::ScopedRunner runner_;
    std::deque<Step> steps_;
};

} // namespace pocherkon::test

// A Qt Test main that sets the application up as the program does.
#define POCHERKON_UI_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char *argv[]) {                                                             \
        QApplication app(argc, argv);                                                              \
        pocherkon::ConfigureApplication(app);                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
