// The tracker's texts are Windows-1251. Every conversion goes through here so
// that the codec is chosen in one place.
#pragma once

#include <QByteArray>
#include <QString>

QString decode_cp1251(const QByteArray &bytes);
QByteArray encode_cp1251(const QString &text);
