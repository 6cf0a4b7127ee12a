#pragma once

class QPlainTextEdit;

namespace pocherkon {

// Makes the report text reach assistive technology through an interface
// that takes a position (a caret, a selection's end, a character to read)
// only where it lies in the text: a screen reader remembers the caret of a
// longer report and hands it back on a shorter one, which Qt's own would
// set regardless.
void UseReportTextAccessible(QPlainTextEdit &memo);

} // namespace pocherkon
