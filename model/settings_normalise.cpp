/*
 * Passes settings records through the limits their on-screen editors impose and reports which
 * bytes changed. A record is matched to its schema layout, its shown numbers are clamped or
 * reduced to 0 or 1, and the result is then compared with the old bytes field by field to list the
 * adjustments. The work is done on a copy, so the caller's map stays as it was.
 */
#include "settings_normalise.h"

#include "field_bytes.h"
#include "scenario_condition.h"
#include "settings_schema.h"

namespace {

constexpr quint16 kScenario = 4001;

// A number as its editor leaves it once shown.
qint64 as_shown(FieldEditor editor, qint64 v, int minimum, int top)
{
    switch (editor) {
    case FieldEditor::CheckSpin:
        // Zero stands for an unticked box and survives although it may lie below the minimum: with
        // the range 1 to 65000, 0 stays 0 and 65535 becomes 65000.
        return v == 0 ? 0 : qBound(qint64(minimum), v, qint64(top));
    case FieldEditor::CheckOnly:
        return v != 0 ? 1 : 0;
    case FieldEditor::SpinOnly:
        return qBound(qint64(minimum), v, qint64(top));
    default:
        return v;
    }
}

// One record; `offered` is scenario_sensor_ids(caps), made once for all.
// True when anything changed.
bool normalise_record(quint16 id, quint16 sub, QByteArray &record, const TDeviceCaps &caps,
                      const QSet<quint16> &offered)
{
    const TRecordLayout *layout = record_layout(id);
    if (!layout || record.size() != layout->size)
        return false;
    const QByteArray before = record;
    const int instance = record_instance(*layout, id, sub);
    // The condition bytes are settled as one block, since their fields use the Scenario editor,
    // which the loop below passes over.
    if (id == kScenario)
        record.replace(0, kScenarioConditionBytes, scenario_condition_as_shown(record, offered));
    for (int i = 0; i < layout->field_count; ++i) {
        const TRecordField &f = layout->fields[i];
        // Fields hidden for this device type keep the bytes they arrived with.
        if (!f.shown_for(caps, instance) || f.width > 4)
            continue;
        const FieldEditor editor = f.editor_for(caps, instance);
        if (editor != FieldEditor::CheckSpin && editor != FieldEditor::CheckOnly && editor != FieldEditor::SpinOnly)
            continue;
        const qint64 v = qint64(field_uint(record, f.offset, f.width));
        const qint64 shown = as_shown(editor, v, f.minimum, f.top(caps));
        if (shown != v)
            put_field_uint(record, f.offset, f.width, quint64(shown));
    }
    return record != before;
}

} // namespace

TNormalised normalise_settings(const SettingRecords &records, const TDeviceCaps &caps)
{
    TNormalised out;
    out.records = records;
    const QSet<quint16> offered = scenario_sensor_ids(caps);
    for (auto it = out.records.begin(); it != out.records.end(); ++it) {
        const quint16 id = it.key().first, sub = it.key().second;
        const QByteArray before = *it;
        if (!normalise_record(id, sub, *it, caps, offered))
            continue;
        // Cannot be null here: normalise_record returns false for an id without a layout.
        const TRecordLayout *layout = record_layout(id);
        for (int i = 0; i < layout->field_count; ++i) {
            const TRecordField &f = layout->fields[i];
            const QByteArray was = before.mid(f.offset, f.width), is = it->mid(f.offset, f.width);
            if (was == is)
                continue;
            TSettingAdjustment a;
            a.id = id;
            a.sub = sub;
            a.offset = f.offset;
            a.width = f.width;
            a.before = was;
            a.after = is;
            out.adjustments << a;
        }
    }
    return out;
}
