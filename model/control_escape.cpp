/*
 * Turns control characters and backslashes into printable escapes and back again. Both directions
 * walk the text one UTF-16 unit at a time and return the argument as it is when it holds nothing
 * to convert. A literal backslash is doubled on the way out, which lets the way back tell it from
 * the start of an escape.
 */
#include "control_escape.h"

namespace {

bool is_control(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

int hex_digit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString escape_controls(const QString &text)
{
    bool plain = true;
    for (const QChar c : text)
        plain = plain && !is_control(c.unicode()) && c != QLatin1Char('\\');
    if (plain)
        return text;
    static const char kHex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default:
            if (is_control(u)) {
                // A control character is at most 0x9f, so both table indexes stay within 0..15 and
                // two digits are enough: 0x1b gives 1 and 11, written \x1b.
                out += QLatin1String("\\x");
                out += QLatin1Char(kHex[u >> 4]);
                out += QLatin1Char(kHex[u & 0xf]);
            } else {
                out += c;
            }
        }
    }
    return out;
}

QString unescape_controls(const QString &text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Past the end this is a null character, which matches no escape, so a trailing backslash
        // is kept.
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c != QLatin1Char('\\')) {
            out += c;
        } else if (next == QLatin1Char('\\')) {
            // Both backslashes are consumed together, so a doubled backslash followed by n comes
            // back as a backslash and an n, not as a line feed.
            out += QLatin1Char('\\');
            ++i;
        } else if (next == QLatin1Char('t') || next == QLatin1Char('n') || next == QLatin1Char('r')) {
            out += next == QLatin1Char('t') ? QLatin1Char('\t') : next == QLatin1Char('n') ? QLatin1Char('\n')
                                                                                          : QLatin1Char('\r');
            ++i;
        } else if (next == QLatin1Char('x') && i + 3 < text.size() && hex_digit(text.at(i + 2)) >= 0
                   && hex_digit(text.at(i + 3)) >= 0) {
            out += QChar(char16_t(hex_digit(text.at(i + 2)) * 16 + hex_digit(text.at(i + 3))));
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}
