// Text from outside (a relay's identifiers and descriptions, results quoting
// them, a journal's rows) on its way to a terminal or a line of a line format:
// a control character there clears the screen, sets the window's title or the
// clipboard, or breaks the line into two. Each is shown as an escape instead:
// "\t", "\n", "\r", "\xHH" for the other C0 controls, DEL and the C1 controls
// (U+0080..U+009F), and "\\" for the backslash itself, so that an escape is
// never ambiguous. Everything else (Cyrillic, ...) is kept as it is.
#pragma once

#include <QString>

QString escape_controls(const QString &text);
// The text escape_controls() was made from. A backslash that begins none of
// its escapes stays as it is, so that a line written before, unescaped, reads
// as it did.
QString unescape_controls(const QString &text);
// The value of a hexadecimal digit (either case); -1 for any other character.
int hex_digit(QChar c);
