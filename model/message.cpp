/*
 * Holds a text and its arguments apart and puts them together only in render(), so one Message can
 * be shown through the installed translators, through one catalogue or as written. Each arg() or
 * args() call returns a copy with one more step, and render() replays the steps in order,
 * rendering nested messages in the same words. to_json() writes this tree out; from_json()
 * rebuilds it through read(), which checks its shape and limits its size.
 */
#include "message.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTranslator>

namespace {

// What a stored message may be: deeper or larger ones were not written by us.
constexpr int kMaxDepth = 16;
// Counted over the whole tree, the outermost message and joining separators included: five plain
// texts joined make ten parts.
constexpr int kMaxParts = 512;
constexpr int kMaxArgs = 9;  // a step's, as QString::arg takes them at once

// Pads before the text becomes an argument, because a step stores no width. As with QString::arg,
// a negative width pads on the right.
QString padded(const QString &text, int field_width, QChar fill)
{
    return field_width == 0 ? text : QStringLiteral("%1").arg(text, field_width, fill);
}

// The overloads with several strings fill all places in one pass, so a "%2" inside the first
// argument is left alone. Calling arg() once per string would replace it.
QString put_in(const QString &text, const std::vector<QString> &a)
{
    switch (a.size()) {
    case 1: return text.arg(a[0]);
    case 2: return text.arg(a[0], a[1]);
    case 3: return text.arg(a[0], a[1], a[2]);
    case 4: return text.arg(a[0], a[1], a[2], a[3]);
    case 5: return text.arg(a[0], a[1], a[2], a[3], a[4]);
    case 6: return text.arg(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return text.arg(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8: return text.arg(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case 9: return text.arg(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    default: return text;
    }
}

bool read(const QJsonValue &json, Message *message, int depth, int *parts);

}  // namespace

// The strings are copied, so the pointers need only last for the call; read() passes pointers into
// temporaries. An empty context makes the message plain, and a negative n means it has no count.
Message Message::tr(const char *context, const char *source, const char *disambiguation, int n)
{
    Message m;
    m.context_ = context;
    m.source_ = QString::fromUtf8(source);
    m.disambiguation_ = disambiguation;
    m.n_ = n;
    return m;
}

Message Message::plain(const QString &text)
{
    Message m;
    m.source_ = text;
    return m;
}

Message Message::join(const std::vector<Message> &parts, const QString &separator)
{
    if (parts.empty())
        return plain(QString());
    if (parts.size() == 1)
        return parts.front();
    // Five parts and their four separators fill one step; more are joined in fives.
    constexpr size_t kAtOnce = (kMaxArgs + 1) / 2;
    // Twelve parts become groups of 5, 5 and 2, and the three results are joined in turn. The same
    // separator goes between groups, so the text reads as if joined in one go.
    if (parts.size() > kAtOnce) {
        std::vector<Message> groups;
        for (size_t i = 0; i < parts.size(); i += kAtOnce)
            groups.push_back(join(std::vector<Message>(parts.begin() + long(i),
                                                       parts.begin() + long(std::min(parts.size(), i + kAtOnce))),
                                  separator));
        return join(groups, separator);
    }
    // Builds only placeholders: parts A and B give "%1%2%3" with the arguments A, separator, B. As
    // an argument, a separator containing a percent sign cannot be taken for a place to fill.
    QString text;
    std::vector<Message> all;
    for (const Message &part : parts) {
        if (!all.empty()) {
            all.push_back(plain(separator));
            text += QStringLiteral("%%1").arg(all.size());
        }
        all.push_back(part);
        text += QStringLiteral("%%1").arg(all.size());
    }
    return plain(text).args(all);
}

// The step is only recorded here. Which %N it fills is settled in render(), against the translated
// text, so a translation may order its places differently.
Message Message::arg(const Message &a) const
{
    Message m = *this;
    m.steps_.push_back({a});
    return m;
}

Message Message::arg(const QString &a, int field_width, QChar fill) const
{
    return arg(plain(padded(a, field_width, fill)));
}

// The number turns into text at once through QString::number, which ignores the locale, so its
// digits are the same in every language. The other numeric overloads work alike.
Message Message::arg(int a, int field_width, int base, QChar fill) const
{
    return arg(QString::number(a, base), field_width, fill);
}

Message Message::arg(uint a, int field_width, int base, QChar fill) const
{
    return arg(QString::number(a, base), field_width, fill);
}

Message Message::arg(long a, int field_width, int base, QChar fill) const
{
    return arg(QString::number(a, base), field_width, fill);
}

Message Message::arg(ulong a, int field_width, int base, QChar fill) const
{
    return arg(QString::number(a, base), field_width, fill);
}

Message Message::arg(qlonglong a, int field_width, int base, QChar fill) const
{
    return arg(QString::number(a, base), field_width, fill);
}

Message Message::arg(qulonglong a, int field_width, int base, QChar fill) const
{
    return arg(QString::number(a, base), field_width, fill);
}

Message Message::arg(double a, int field_width, char format, int precision, QChar fill) const
{
    return arg(QString::number(a, format, precision), field_width, fill);
}

Message Message::args(const std::vector<Message> &all) const
{
    Message m = *this;
    if (all.empty())
        return m;
    // put_in takes nine at most. One step each means that a %N inside an earlier argument can be
    // filled by a later one.
    if (all.size() > size_t(kMaxArgs)) {  // as QString::arg with more: one after another
        for (const Message &a : all)
            m = m.arg(a);
        return m;
    }
    m.steps_.push_back(all);
    return m;
}

QString Message::render(Words words, const QTranslator *catalogue) const
{
    const QByteArray source = source_.toUtf8();
    const char *disambiguation = disambiguation_.isEmpty() ? nullptr : disambiguation_.constData();
    QString text;
    if (!context_.isEmpty() && words == Words::Installed)
        text = QCoreApplication::translate(context_.constData(), source.constData(), disambiguation, n_);
    else if (!context_.isEmpty() && words == Words::Catalogue && catalogue)
        text = catalogue->translate(context_.constData(), source.constData(), disambiguation, n_);
    // Empty here for plain text, for Words::Source, for a null catalogue and for a catalogue
    // without this text; each falls back to the source.
    if (text.isEmpty()) {
        text = source_;
        if (!context_.isEmpty() && n_ >= 0)  // as translate() puts the count in
            text.replace(QLatin1String("%n"), QString::number(n_));
    } else if (words == Words::Catalogue && n_ >= 0) {
        // QTranslator picks the plural form but leaves %n in place, whereas
        // QCoreApplication::translate has already replaced it. The count goes in before the steps,
        // so a "%n" inside an argument stays as it came.
        text.replace(QLatin1String("%n"), QString::number(n_));
    }
    // Steps must run in the order they were added: for "%1 of %2" with steps "3" and "10", the
    // first fills %1 and the second the lowest place left, %2.
    for (const std::vector<Message> &step : steps_) {
        std::vector<QString> a;
        a.reserve(step.size());
        for (const Message &m : step)
            a.push_back(m.render(words, catalogue));
        text = put_in(text, a);
    }
    return text;
}

QString Message::text() const { return render(Words::Installed, nullptr); }

QString Message::text(const QTranslator *catalogue) const { return render(Words::Catalogue, catalogue); }

QString Message::source_text() const { return render(Words::Source, nullptr); }

QJsonValue Message::to_json() const
{
    if (context_.isEmpty() && steps_.empty())
        return source_;
    QJsonObject o;
    if (!context_.isEmpty())
        o.insert(QStringLiteral("c"), QString::fromUtf8(context_));
    o.insert(QStringLiteral("s"), source_);
    if (!disambiguation_.isEmpty())
        o.insert(QStringLiteral("d"), QString::fromUtf8(disambiguation_));
    if (n_ >= 0)
        o.insert(QStringLiteral("n"), n_);
    if (!steps_.empty()) {
        // One inner array per step keeps separate calls apart from places filled at once:
        // arg("3").arg("10") is [["3"],["10"]], while args() with both is [["3","10"]].
        QJsonArray steps;
        for (const std::vector<Message> &step : steps_) {
            QJsonArray a;
            for (const Message &m : step)
                a.append(m.to_json());
            steps.append(a);
        }
        o.insert(QStringLiteral("a"), steps);
    }
    return o;
}

bool Message::from_json(const QJsonValue &json, Message *message)
{
    int parts = 0;
    // Reads into a local, so *message is unchanged on failure.
    Message m;
    if (!read(json, &m, 0, &parts))
        return false;
    *message = m;
    return true;
}

namespace {

// Calls itself for each argument with the depth one higher, while `parts` points to one counter
// shared by the whole tree.
bool read(const QJsonValue &json, Message *message, int depth, int *parts)
{
    if (++*parts > kMaxParts || depth > kMaxDepth)
        return false;
    if (json.isString()) {
        *message = Message::plain(json.toString());
        return true;
    }
    if (!json.isObject())
        return false;
    const QJsonObject o = json.toObject();
    // An unknown key fails the whole message, so a key added to to_json() must be added here too.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!QStringList{"c", "s", "d", "n", "a"}.contains(it.key()))
            return false;
    const QJsonValue c = o.value(QLatin1String("c")), s = o.value(QLatin1String("s")),
                     d = o.value(QLatin1String("d")), n = o.value(QLatin1String("n")),
                     a = o.value(QLatin1String("a"));
    // Only "s" is required; the others may be absent, but must have the right type when present.
    if (!s.isString() || !(c.isUndefined() || c.isString()) || !(d.isUndefined() || d.isString())
        || !(a.isUndefined() || a.isArray()))
        return false;
    int count = -1;
    if (!n.isUndefined()) {
        // The range is tested before the cast to qint64, so the cast cannot overflow; the last
        // test refuses fractions such as 2.5.
        const double v = n.toDouble(-1);
        if (!n.isDouble() || v < 0 || v > 2147483647.0 || v != double(qint64(v)))
            return false;
        count = int(v);
    }
    const QByteArray context = c.toString().toUtf8(), disambiguation = d.toString().toUtf8();
    Message m = context.isEmpty() ? Message::plain(s.toString())
                                  : Message::tr(context.constData(), s.toString().toUtf8().constData(),
                                                disambiguation.isEmpty() ? nullptr : disambiguation.constData(),
                                                count);
    // Without "a" this is an empty array and the loop does not run.
    for (const QJsonValue &step : a.toArray()) {
        const QJsonArray all = step.toArray();
        // An empty step is refused since args() adds none, and one above nine because put_in would
        // return the text with its places unfilled.
        if (!step.isArray() || all.isEmpty() || all.size() > kMaxArgs)
            return false;
        std::vector<Message> put;
        for (const QJsonValue &one : all) {
            Message arg;
            if (!read(one, &arg, depth + 1, parts))
                return false;
            put.push_back(arg);
        }
        m = put.size() == 1 ? m.arg(put.front()) : m.args(put);
    }
    *message = m;
    return true;
}

}  // namespace
