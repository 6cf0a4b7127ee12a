// The yardstick for the start-up benchmark: Qt Widgets' hello world, a
// window with one line of text, of the same size as the main window.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Привет"));
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(782, 497);
    window.show();
    return QApplication::exec();
}
