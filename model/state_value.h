// How a stored state value becomes display text.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

enum EStateItemKind : qint32 {
    STATE_NUMBER = 0,
    STATE_DATETIME = 1,
    STATE_TWO_STATE = 2,
    STATE_TEXT = 3,
};

// Seconds since 1970-01-01 broken down by whole days with every fourth year a
// leap year (right for 1970..2099), with no time-zone conversion.
QDateTime state_datetime(quint32 seconds);

// The display value of a slot's bytes (the slot is as large as its record).
QVariant present_state_value(qint32 kind, quint8 type, const QByteArray &slot, quint16 text_length,
                             const QString &on_text, const QString &off_text);
