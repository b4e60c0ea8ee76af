// A message as its code and arguments: the text as written (the key of its
// translation, with its context) and what was put into it, so that one stored
// message is read in the reader's language rather than the writer's. An
// argument is another message, or text from outside (a tracker's answer, a
// path) kept as it came.
#pragma once

#include <QJsonValue>
#include <QString>

class QTranslator;

#include <vector>

class Message
{
public:
    Message() = default;
    // A text to be translated in `context` when it is shown.
    static Message tr(const char *context, const char *source, const char *disambiguation = nullptr, int n = -1);
    // Text from outside, or already in its words: shown as it is.
    static Message plain(const QString &text);
    // Messages one after the other with `separator` between them (not translated).
    static Message join(const std::vector<Message> &parts, const QString &separator);

    // As QString::arg: the lowest %N in the text, or %1..%n at once.
    Message arg(const Message &a) const;
    Message arg(const QString &a, int field_width = 0, QChar fill = QLatin1Char(' ')) const;
    Message arg(const char *a) const { return arg(QString::fromUtf8(a)); }
    Message arg(QLatin1String a) const { return arg(QString(a)); }
    Message arg(QChar a) const { return arg(QString(a)); }
    Message arg(int a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const;
    Message arg(uint a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const;
    Message arg(long a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const;
    Message arg(ulong a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const;
    Message arg(qlonglong a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const;
    Message arg(qulonglong a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const;
    Message arg(short a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const
    {
        return arg(int(a), field_width, base, fill);
    }
    Message arg(ushort a, int field_width = 0, int base = 10, QChar fill = QLatin1Char(' ')) const
    {
        return arg(uint(a), field_width, base, fill);
    }
    Message arg(double a, int field_width = 0, char format = 'g', int precision = -1,
                QChar fill = QLatin1Char(' ')) const;
    Message arg(const QString &a1, const QString &a2) const { return args({plain(a1), plain(a2)}); }
    Message arg(const QString &a1, const QString &a2, const QString &a3) const
    {
        return args({plain(a1), plain(a2), plain(a3)});
    }
    Message arg(const QString &a1, const QString &a2, const QString &a3, const QString &a4) const
    {
        return args({plain(a1), plain(a2), plain(a3), plain(a4)});
    }
    // %1..%n at once (at most 9): none is looked into for the others' %N.
    Message args(const std::vector<Message> &all) const;

    // The text in the language of the translators installed now.
    QString text() const;
    // The text in the language of `catalogue` alone (as written where it has none).
    QString text(const QTranslator *catalogue) const;
    operator QString() const { return text(); }  // NOLINT: a message is text wherever text will do
    bool isEmpty() const { return context_.isEmpty() && source_.isEmpty() && steps_.empty(); }
    // The text as written, untranslated, with the arguments put in.
    QString source_text() const;

    // {"c": context, "s": source, "d": disambiguation, "n": count, "a": [[arg, ...], ...]},
    // an argument being a string (plain text) or such an object; plain text is a string.
    QJsonValue to_json() const;
    // False for what no message writes, nested deeper than a message can be, or too large.
    static bool from_json(const QJsonValue &json, Message *message);

private:
    enum class Words { Installed, Catalogue, Source };
    QString render(Words words, const QTranslator *catalogue) const;
    QByteArray context_;  // empty: not translated
    QString source_;
    QByteArray disambiguation_;
    int n_ = -1;
    std::vector<std::vector<Message>> steps_;  // each arg() call with what it put in
};
