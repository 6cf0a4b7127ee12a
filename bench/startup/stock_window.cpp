// The second yardstick for the start-up benchmark: the main window's widgets
// and texts as stock Qt Widgets make them, with none of the program's own
// parts (its style, icon, placement, focus and keyboard handling, report
// window). The same menu bar and menus, the same 13 group boxes of radio
// buttons and the box of 4 check boxes at the same places, in a font of the
// same size: what those widgets cost however they are built.
#include "captions.h"
#include "config.h"
#include "layout.h"
#include "model.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const pocherkon::Rect &rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

// Where a group box's inside starts below its caption.
constexpr int kCaptionHeight = 16;

} // namespace

int main(int argc, char *argv[]) {
    using namespace pocherkon;
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);

    QMainWindow window;
    window.setWindowTitle(Text(ApplicationTitle));
    QMenu *program = window.menuBar()->addMenu(Text(kMenuN1));
    for (std::string_view caption : {kMenuN3, kMenuN4, kMenuN8, kMenuN6})
        program->addAction(Text(caption));
    for (std::string_view caption : {kMenuN2, kMenuN7, kMenuN5})
        window.menuBar()->addAction(Text(caption));

    auto *client = new QWidget;
    client->setFixedSize(kForm1ClientSize.width, kForm1ClientSize.height);
    window.setCentralWidget(client);
    for (const ControlPlace &place : Form1Layout()) {
        auto *box = new QGroupBox(client);
        box->setGeometry(ToQRect(place.rect));
        if (place.name == kMarksBoxName) {
            box->setTitle(Text(kMarksCaption));
            for (const ControlPlace &markPlace : MarksLayout()) {
                auto *mark = new QCheckBox(Text(FindMark(markPlace.name)->caption), box);
                mark->setGeometry(ToQRect(markPlace.rect));
            }
            continue;
        }
        const GroupModel &group = *FindGroup(place.name);
        box->setTitle(Text(group.caption));
        // The options in one column below the caption, as the program
        // spreads them.
        const int count = static_cast<int>(group.options.size());
        const Rect inside{8, kCaptionHeight, place.rect.width - 11,
                          place.rect.height - kCaptionHeight - 3};
        const std::vector<Rect> rows = ArrangeOptions(inside, count);
        for (int i = 0; i < count; ++i) {
            auto *option = new QRadioButton(Text(group.options[static_cast<std::size_t>(i)]), box);
            option->setGeometry(ToQRect(rows[static_cast<std::size_t>(i)]));
            option->setChecked(i == group.defaultIndex);
        }
    }
    window.show();
    return QApplication::exec();
}
