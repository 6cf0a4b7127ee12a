// The command line answered in a message box before any window exists.

#include "Application.h"
#include "CommandLine.h"
#include "Dialogs.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

using namespace pocherkon;

namespace {

// Holds its own strings, so the checks can read a box's contents after the runner has returned.
struct Shown {
    std::wstring caption;
    std::wstring text;
    UINT icon = 0;
    HWND owner = nullptr;
};

// Returning TRUE keeps the enumeration going; FALSE would end it at the first window and cap the
// count at 1.
BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int *>(count);
    return TRUE;
}

// Counts the thread's top-level windows, hidden ones included. With none, the callback does not
// run and the count stays 0.
int WindowsOfThisThread() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

} // namespace

TEST(CommandLine, AnswersInOneBoxOrStartsTheProgram) {
    struct Case {
        std::vector<std::wstring> arguments;
        // Empty means the program should go on to start; otherwise the exit status, 0 for an
        // answered request and 2 for a refused argument.
        std::optional<int> status;
        UINT icon;
        std::vector<std::wstring> textHas; // empty: no box at all
        std::wstring textIs;               // when not empty, the whole text
    };
    const Case cases[] = {
        {{}, std::nullopt, 0, {}, L""},
        {{L"/?"},
         0,
         0,
         {L"Использование: pocherkon.exe", L"/? или --help", L"--version", L"\r\n"},
         L""},
        {{L"--help"}, 0, 0, {L"Использование: pocherkon.exe"}, L""},
        {{L"--version"}, 0, 0, {}, L"Почеркон 1.0.0.0"},
        {{L"/бог"}, 2, MB_ICONERROR, {L"Неизвестный параметр: «/бог»\r\n\r\nИспользование:"}, L""},
        {{L"отчёт.txt", L"/?"}, 2, MB_ICONERROR, {L"«отчёт.txt»"}, L""},
    };
    for (const Case &c : cases) {
        std::vector<Shown> shown;
        // Answers in place of a real box, so nothing waits for a click. Declared after `shown`,
        // which it captures by reference, and so destroyed before it.
        Dialogs::ScopedRunner runner([&shown](Dialogs::Request &request) -> INT_PTR {
            EXPECT_EQ(request.kind, Dialogs::Request::Kind::MessageBox);
            shown.push_back({request.caption, request.text, request.icon, request.owner});
            return IDOK;
        });
        const std::optional<int> status = AnswerCommandLine(c.arguments);
        const std::wstring first = c.arguments.empty() ? L"" : c.arguments.front();
        EXPECT_EQ(status, c.status) << first.size();
        // Either expectation calls for a box: --version leaves textHas empty but sets textIs, so
        // one is due; only the case without arguments sets neither.
        const bool boxExpected = !c.textHas.empty() || !c.textIs.empty();
        // Fatal on a mismatch, because the checks below index shown[0].
        ASSERT_EQ(shown.size(), boxExpected ? 1u : 0u);
        if (!boxExpected)
            continue;
        EXPECT_EQ(shown[0].caption, Application::Title());
        EXPECT_EQ(shown[0].icon, c.icon);
        EXPECT_EQ(shown[0].owner, nullptr);
        if (!c.textIs.empty()) {
            EXPECT_EQ(shown[0].text, c.textIs);
        }
        for (const auto &part : c.textHas)
            EXPECT_NE(shown[0].text.find(part), std::wstring::npos);
        // Lines end in CR LF only, and the box ends with text.
        for (size_t i = 0; i < shown[0].text.size(); ++i) {
            // Testing i > 0 first keeps i - 1 from wrapping around when the text starts with a
            // line feed.
            if (shown[0].text[i] == L'\n') {
                EXPECT_TRUE(i > 0 && shown[0].text[i - 1] == L'\r');
            }
        }
        EXPECT_NE(shown[0].text.back(), L'\n');
        // No window made for the answer itself.
        EXPECT_EQ(WindowsOfThisThread(), 0);
    }
}
