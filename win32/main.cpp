// Start-up: the application, then the command line, then the main window,
// then the hidden report window, then the message loop.
#include "Main.h"
#include "Application.h"
#include "CommandLine.h"
#include "Unit2.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Nothing is left to run if start-up itself fails: reported, and the
    // process ends with an error code rather than an unhandled exception.
    try {
        pocherkon::Application::Initialize(instance);
        // The C runtime has split the command line already, as
        // CommandLineToArgvW does.
        const std::vector<std::wstring> arguments(__wargv + std::min(__argc, 1), __wargv + __argc);
        if (const auto status = pocherkon::AnswerCommandLine(arguments))
            return *status;

        pocherkon::TForm1 form1;
        pocherkon::Form1 = &form1;
        pocherkon::TForm2 form2(form1.Handle);
        pocherkon::Form2 = &form2;

        form1.Show();
        const int result = pocherkon::Application::Run();
        pocherkon::Form2 = nullptr;
        pocherkon::Form1 = nullptr;
        return result;
    } catch (const std::exception &error) {
        pocherkon::Application::ReportException(nullptr, error);
    } catch (...) {
    }
    return 1;
}
