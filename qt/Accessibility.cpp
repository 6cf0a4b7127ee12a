#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace pocherkon {
namespace {

const char kUsesOwnInterface[] = "pocherkonReportText";

// Plain text, read-only: each block of the document is a line, and a
// position in the document is the same position in the text with line
// feeds between the lines.
class ReportTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReportTextAccessible(QPlainTextEdit *memo)
        : QAccessibleWidget(memo, QAccessible::EditableText), memo_(memo) {}

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        state.multiLine = true;
        return state;
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return memo_->toPlainText();
        return QAccessibleWidget::text(type);
    }

    void selection(int index, int *start, int *end) const override {
        *start = *end = 0;
        const QTextCursor cursor = memo_->textCursor();
        if (index != 0 || !cursor.hasSelection())
            return;
        *start = cursor.selectionStart();
        *end = cursor.selectionEnd();
    }

    int selectionCount() const override { return memo_->textCursor().hasSelection() ? 1 : 0; }

    void addSelection(int start, int end) override { setSelection(0, start, end); }

    void removeSelection(int index) override {
        if (index != 0)
            return;
        QTextCursor cursor = memo_->textCursor();
        cursor.clearSelection();
        memo_->setTextCursor(cursor);
    }

    void setSelection(int index, int start, int end) override {
        if (index != 0 || !InText(start) || !InText(end))
            return;
        QTextCursor cursor = memo_->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        memo_->setTextCursor(cursor);
    }

    int cursorPosition() const override { return memo_->textCursor().position(); }

    void setCursorPosition(int position) override {
        if (!InText(position))
            return;
        QTextCursor cursor = memo_->textCursor();
        cursor.setPosition(position);
        memo_->setTextCursor(cursor);
    }

    // The part of [start, end) that lies in the text. The text before,
    // after and at an offset come from QAccessibleTextInterface, which
    // reads them from here and checks the offset itself.
    QString text(int start, int end) const override {
        const int count = characterCount();
        start = std::clamp(start, 0, count);
        end = std::clamp(end, start, count);
        return memo_->toPlainText().mid(start, end - start);
    }

    int characterCount() const override { return memo_->document()->characterCount() - 1; }

    QRect characterRect(int offset) const override {
        if (!InText(offset) || offset == characterCount())
            return {};
        QTextCursor cursor = memo_->textCursor();
        cursor.setPosition(offset);
        const QRect caret = memo_->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        const int width = memo_->fontMetrics().horizontalAdvance(character);
        return QRect(memo_->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height()));
    }

    int offsetAtPoint(const QPoint &point) const override {
        const QPoint inside = memo_->viewport()->mapFromGlobal(point);
        if (!memo_->viewport()->rect().contains(inside))
            return -1;
        return memo_->cursorForPosition(inside).position();
    }

    // As with Qt's own for plain text: the view moves with the caret only,
    // which a reader sets itself.
    void scrollToSubstring(int, int) override {}

    // One run over the whole text, in the memo's font.
    QString attributes(int offset, int *start, int *end) const override {
        if (!InText(offset)) {
            *start = *end = -1;
            return {};
        }
        *start = 0;
        *end = characterCount();
        const QFontInfo font(memo_->font());
        return QStringLiteral("font-family:\"%1\";font-size:%2pt;")
            .arg(font.family())
            .arg(qRound(font.pointSizeF()));
    }

private:
    bool InText(int position) const { return position >= 0 && position <= characterCount(); }

    QPlainTextEdit *memo_;
};

QAccessibleInterface *Factory(const QString &, QObject *object) {
    auto *memo = qobject_cast<QPlainTextEdit *>(object);
    if (memo && memo->property(kUsesOwnInterface).toBool())
        return new ReportTextAccessible(memo);
    return nullptr;
}

} // namespace

void UseReportTextAccessible(QPlainTextEdit &memo) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    memo.setProperty(kUsesOwnInterface, true);
    // Qt's own, should an event have made it already, gives way.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&memo);
    if (made && !dynamic_cast<ReportTextAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace pocherkon
