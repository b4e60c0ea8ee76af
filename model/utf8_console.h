// The command-line programs' text on standard output and error, on Windows
// as on Linux: UTF-8, and lines ending as written. Qt 5 writes the system's
// 8-bit code page there, which turns every letter it lacks into "?" (a
// settings export of Cyrillic texts could not be read back), and the C
// library's text mode makes every LF a CR LF (a CSV's CR LF a CR CR LF).
#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif
#include <cstdio>
#endif

// Before the first text stream on stdout or stderr is made.
inline void use_utf8_console()
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
#endif
#endif
}
