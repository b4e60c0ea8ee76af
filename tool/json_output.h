// A JSON document onto one of the tool's text streams.
#pragma once

#include <QJsonDocument>
#include <QTextStream>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

// Always UTF-8, as JSON is: with Qt 5 a stream writes the system's 8-bit code
// page, which on Windows turns every letter it lacks (Cyrillic on most
// systems) into "?", and a script would read a tracker's description wrong.
inline void write_json(QTextStream &s, const QJsonDocument &document, QJsonDocument::JsonFormat format)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    s.flush();
    QTextCodec *const kept = s.codec();
    s.setCodec("UTF-8");
    s << QString::fromUtf8(document.toJson(format));
    s.flush();
    s.setCodec(kept);
#else
    s << QString::fromUtf8(document.toJson(format));
#endif
}
