// The tracker's texts are Windows-1251. Every conversion goes through here, on
// our own tables, so that neither Qt 5 nor Qt 6 needs a codec for it.
#pragma once

#include <QByteArray>
#include <QString>

QString decode_cp1251(const QByteArray &bytes);
// What the code page cannot hold becomes '?' (one per character, a pair of
// surrogates counting as one); invisible format characters such as zero-width
// spaces and the byte order mark are left out, and an unpaired high surrogate
// at the very end is dropped. This is what Qt 5's codec did, so bytes written
// before stay the same.
QByteArray encode_cp1251(const QString &text);
