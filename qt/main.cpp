// Start-up: the command line, then the application, then the main window,
// then the hidden report window, then the event loop.
#include "Main.h"
#include "Application.h"
#include "CommandLine.h"
#include "Unit2.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    if (const auto status = pocherkon::AnswerCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    pocherkon::ConfigureApplication(app);

    pocherkon::TForm1 form1;
    pocherkon::Form1 = &form1;
    pocherkon::TForm2 form2;
    pocherkon::Form2 = &form2;

    form1.show();
    const int result = QApplication::exec();
    pocherkon::Form2 = nullptr;
    pocherkon::Form1 = nullptr;
    return result;
}
