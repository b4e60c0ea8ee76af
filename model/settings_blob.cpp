/*
 * Builds, walks and checks signed blobs of setting records. Signing puts the magic and zero
 * padding before the records and the tag before all of that; verification takes the same pieces
 * apart in the same order. Both directions depend on the byte order of put16 and get16, and the
 * record walk serves the final truncation check as well as outside callers.
 */
#include "settings_blob.h"

#include "settings_signature.h"

const char kSettingsMagic[8] = {'S', 'E', 'T', 'T', 'I', 'N', 'G', 'S'};

namespace {

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

quint16 get16(const char *p)
{
    // The casts to quint8 stop a signed char from smearing its sign bit over the result: bytes 89
    // 13 give 0x1389, which is 5001.
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

} // namespace

void append_setting_record(QByteArray &out, quint16 id, quint16 sub, const char *data, int size)
{
    put16(out, id);
    put16(out, sub);
    put16(out, quint16(size));
    out.append(data, size);
}

QByteArray sign_settings_records(const QByteArray &records)
{
    QByteArray body;
    body.reserve(16 + records.size());
    body.append(kSettingsMagic, 8);
    body.append(8, '\0');
    body.append(records);
    // The tag covers magic, padding and records but not itself, which is why it is computed before
    // being prepended.
    return settings_signature(body) + body;
}

void for_each_setting_record(const QByteArray &records, bool *truncated,
                             const std::function<void(quint16, quint16, const QByteArray &)> &fn)
{
    if (truncated)
        *truncated = false;
    const int n = records.size();
    int at = 0;
    while (n - at >= kSettingRecordHeaderSize) {
        const char *p = records.constData() + at;
        const quint16 id = get16(p), sub = get16(p + 2), size = get16(p + 4);
        // With 10 bytes left, 4 remain after the header, so a size of 5 stops here and a size of 4
        // is handed out.
        if (size > n - at - kSettingRecordHeaderSize) {
            if (truncated)
                *truncated = true;
            return;
        }
        fn(id, sub, records.mid(at + kSettingRecordHeaderSize, size));
        at += kSettingRecordHeaderSize + size;
    }
    // One to five stray bytes cannot hold a header; they end the loop and count as truncation.
    if (at != n && truncated)
        *truncated = true;
}

bool verify_settings_blob(const QByteArray &blob, QString *reason)
{
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (blob.size() < kSettingsHeaderSize)
        return fail(QStringLiteral("too short for a settings file (%1 bytes, the header alone is 24)")
                        .arg(blob.size()));
    if (blob.mid(8, 8) != QByteArray(kSettingsMagic, 8))
        return fail(QStringLiteral("no \"SETTINGS\" header"));
    if (blob.mid(16, 8) != QByteArray(8, '\0'))
        return fail(QStringLiteral("header padding is not zero"));
    // Hashes the same range that sign_settings_records signed: everything after the tag.
    if (settings_signature(blob.mid(kSettingsTagSize)) != blob.left(kSettingsTagSize))
        return fail(QStringLiteral("signature does not match the content"));
    bool truncated = false;
    // A matching signature says nothing about record boundaries, so the walk runs with an empty
    // callback just to learn whether the last record is complete.
    for_each_setting_record(blob.mid(kSettingsHeaderSize), &truncated,
                            [](quint16, quint16, const QByteArray &) {});
    if (truncated)
        return fail(QStringLiteral("last record is truncated"));
    return true;
}
