/*
 * Sorts two runs of setting records by id and sub-id and lists where the read run differs from the
 * sent one. compare_setting_record narrows a difference down to named fields when the schema has a
 * layout of the right size, and otherwise reports the record as a whole. Comparing two images
 * serialises both, drops tag and header, and goes through the same steps.
 */
#include "settings_compare.h"

#include "device_data.h"
#include "field_text.h"
#include "settings_blob.h"

#include <QHash>
#include <QVector>

namespace {

using Key = quint32;

Key key_of(quint16 id, quint16 sub)
{
    // The id takes the upper 16 bits and the sub-id the lower: 3101 with sub-id 2 becomes
    // 0x0C1D0002. compare_setting_records splits it the same way.
    return Key(id) << 16 | sub;
}

struct Run {
    QVector<Key> order;  // first appearance
    QHash<Key, QByteArray> data;  // last copy
};

Run records_of(const QByteArray &records)
{
    Run run;
    bool truncated = false;
    for_each_setting_record(records, &truncated, [&](quint16 id, quint16 sub, const QByteArray &bytes) {
        const Key k = key_of(id, sub);
        // For records A, B, A the order is A, B, and A holds the bytes of its second copy.
        if (!run.data.contains(k))
            run.order << k;
        run.data.insert(k, bytes);
    });
    return run;
}

// Values come from a device or a file: control characters would reach a
// terminal or a dialog as they are.
QString one_line(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

// Goes by the exact field name, so a new secret field is treated as an ordinary one until its name
// is added here.
bool is_secret_field(const TRecordField &field)
{
    const QByteArray name(field.name);
    return name == "password" || name == "pin" || name == "device_pin";
}

QList<TSettingDifference> compare_setting_record(quint16 id, quint16 sub, const QByteArray &sent,
                                                 const QByteArray &read, bool english)
{
    QList<TSettingDifference> out;
    const int whole = qMax(sent.size(), read.size());
    if (sent == read)
        return out;
    // With different lengths the field offsets need not line up, so one size entry stands for the
    // whole record.
    if (sent.size() != read.size()) {
        out.append({id, sub, QStringLiteral("size"), QString::number(sent.size()), QString::number(read.size()),
                    0, whole});
        return out;
    }
    const TRecordLayout *layout = record_layout(id);
    if (!layout || layout->size != sent.size()) {
        out.append({id, sub, QStringLiteral("bytes"), hex(sent), hex(read), 0, whole});
        return out;
    }
    QByteArray covered(sent.size(), '\0');
    for (int i = 0; i < layout->field_count; ++i) {
        const TRecordField &f = layout->fields[i];
        if (f.offset + f.width > sent.size())
            continue;
        // Marked before the values are compared, so equal fields count as covered too. A field
        // that would run past the record was passed over above, and its bytes stay unmarked for
        // the last loop.
        covered.replace(f.offset, f.width, QByteArray(f.width, '\1'));
        if (sent.mid(f.offset, f.width) == read.mid(f.offset, f.width))
            continue;
        const QString name = setting_name(*layout, f, id, sub);
        if (is_secret_field(f))
            out.append({id, sub, name, QStringLiteral("(hidden)"), QStringLiteral("(hidden)"), f.offset, f.width, &f});
        else
            out.append({id, sub, name, one_line(quoted_field_text(f, sent, english)),
                        one_line(quoted_field_text(f, read, english)), f.offset, f.width, &f});
    }
    // Bytes no field names still count.
    for (int i = 0; i < sent.size(); ++i) {
        if (!covered.at(i) && sent.at(i) != read.at(i)) {
            out.append({id, sub, QStringLiteral("bytes"), hex(sent), hex(read), 0, whole});
            // One entry covers the whole record, however many unnamed bytes differ.
            break;
        }
    }
    return out;
}

QList<TSettingDifference> compare_setting_records(const QByteArray &sent, const QByteArray &read, bool english)
{
    const Run s = records_of(sent);
    const Run r = records_of(read);
    QList<TSettingDifference> out;
    for (const Key k : s.order) {
        const quint16 id = quint16(k >> 16), sub = quint16(k & 0xffff);
        const QByteArray mine = s.data.value(k);
        if (!r.data.contains(k)) {
            out.append({id, sub, QStringLiteral("record"), QStringLiteral("%1 bytes").arg(mine.size()),
                        QStringLiteral("missing"), 0, int(mine.size())});
            continue;
        }
        out += compare_setting_record(id, sub, mine, r.data.value(k), english);
    }
    return out;
}

QList<TSettingDifference> compare_settings_images(const DeviceData &sent, const DeviceData &read, bool english)
{
    return compare_setting_records(sent.build_settings_blob().mid(kSettingsHeaderSize),
                                   read.build_settings_blob().mid(kSettingsHeaderSize), english);
}

QString format_setting_difference(const TSettingDifference &d)
{
    // The three texts go into one arg call: chained calls would replace a %1 that happens to stand
    // inside a value.
    return QStringLiteral("%1 %2 %3: sent %4, read %5").arg(d.id).arg(d.sub).arg(d.field, d.sent, d.read);
}
