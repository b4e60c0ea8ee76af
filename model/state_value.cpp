/*
 * Turns the raw bytes of a slot into a displayable QVariant. The kind picks the form of display,
 * and for numbers and two-state values the type picks how the bytes are read.
 */
#include "state_value.h"

#include "param_dictionary.h"

#include <cstring>

namespace {

template <typename T>
T read_as(const QByteArray &slot)
{
    // Stays zero when the slot is shorter than T, so nothing is read past its end.
    T v{};
    if (slot.size() >= int(sizeof(T)))
        std::memcpy(&v, slot.constData(), sizeof(T));  // little-endian hosts only, as the tracker
    return v;
}

} // namespace

QDateTime state_datetime(quint32 seconds)
{
    // Whole years are taken off the day count, then whole months. For 5097600 seconds, 59 days
    // remain in 1970; January leaves 28 and February 0, giving 1 March.
    quint32 days = seconds / 86400;
    const quint32 rest = seconds % 86400;
    int year = 1970;
    for (;;) {
        const quint32 len = year % 4 == 0 ? 366 : 365;
        if (days < len)
            break;
        days -= len;
        ++year;
    }
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    // Needs no bound: the days left are fewer than the year has, so the loop ends by December.
    for (;; ++month) {
        const quint32 len = kMonth[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
        if (days < len)
            break;
        days -= len;
    }
    return QDateTime(QDate(year, month + 1, int(days) + 1),
                     QTime(int(rest / 3600), int(rest / 60 % 60), int(rest % 60)), Qt::UTC);
}

QVariant present_state_value(qint32 kind, quint8 type, const QByteArray &slot, quint16 text_length,
                             const QString &on_text, const QString &off_text)
{
    switch (kind) {
    case STATE_NUMBER:
        switch (type) {
        case PARAM_U8:
        case PARAM_FLAG: return uint(read_as<quint8>(slot));
        case PARAM_U16: return uint(read_as<quint16>(slot));
        case PARAM_I32: return int(read_as<qint32>(slot));
        case PARAM_FLOAT: {
            const float f = read_as<float>(slot);
            // Negative zero also compares equal to 0.0f, so it is shown as a plain 0.
            if (f == 0.0f)
                return 0;
            return f;
        }
        default: return 0;
        }
    case STATE_DATETIME:
        return state_datetime(read_as<quint32>(slot));
    case STATE_TWO_STATE: {
        bool on;
        switch (type) {
        case PARAM_U8:
        case PARAM_FLAG: on = read_as<quint8>(slot) != 0; break;
        case PARAM_U16: on = read_as<quint16>(slot) != 0; break;
        case PARAM_I32: on = read_as<qint32>(slot) != 0; break;
        // Unlike the integer types, where any nonzero value is on, a negative float or a NaN is
        // off.
        case PARAM_FLOAT: on = read_as<float>(slot) > 0.0f; break;
        default: return QStringLiteral("---");
        }
        return on ? on_text : off_text;
    }
    case STATE_TEXT: {
        // The text ends at text_length, at the slot's end or at the first NUL, whichever comes
        // first.
        QByteArray text = slot.left(text_length);
        const int nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        return QString::fromLatin1(text);
    }
    default:
        return QVariant();
    }
}
