// Start-up: the command line, then the application, then the main window,
// then the event loop. The report window is made when first needed.
#include "Main.h"
#include "Application.h"
#include "CommandLine.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    if (const auto status = pocherkon::AnswerCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    pocherkon::ConfigureApplication(app);

    pocherkon::TForm1 form1;
    pocherkon::Form1 = &form1;

    form1.show();
    const int result = QApplication::exec();
    pocherkon::Form1 = nullptr;
    return result;
}
