/*
 * Converts between Windows-1251 bytes and QString through one QTextCodec, looked up on first use
 * and then kept.
 */
#include "text_codec.h"

#include <QTextCodec>

static QTextCodec *cp1251()
{
    static QTextCodec *const codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}

QString decode_cp1251(const QByteArray &bytes)
{
    return cp1251()->toUnicode(bytes);
}

QByteArray encode_cp1251(const QString &text)
{
    return cp1251()->fromUnicode(text);
}
