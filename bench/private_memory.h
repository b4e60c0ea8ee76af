// The process's private memory as the benchmarks count it: RssAnon of
// /proc/self/status (the shared Qt, ICU and font pages are not ours), in KiB;
// -1 where there is no such file.
#pragma once

#include <QFile>

inline long rss_anon_kib()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLong();
    return -1;
}
