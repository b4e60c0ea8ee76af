/*
 * Builds two tables once, the fixed records and the repeated groups, and derives from them where
 * each record lies in the settings image and which index it has when serialised. find_setting goes
 * from an id and sub-id to a span, setting_at goes from an index to a record, and
 * each_used_setting walks the indexes until End. Image offsets reserve the maximum of each group,
 * so they do not depend on the device, while the capability block decides which records are
 * present. The tables and the layout are created on first use and only read afterwards.
 */
#include "settings_catalogue.h"

#include "param_dictionary.h"
#include "settings_schema.h"

#include <vector>

namespace {

// The order fixed records are serialised in, and when each is sent; their
// sizes are their schema rows'. Runs of ids, each with sub-ids 0..subs-1.
struct TSentRun {
    quint16 first_id;
    quint16 last_id;
    quint8 subs;
    SendWhen when;
};
constexpr TSentRun one(quint16 id, SendWhen when = SendWhen::Always)
{
    return {id, id, 1, when};
}
// A row's position sets both the serialised index and the image offset of its records, so moving
// or inserting one shifts what follows. The order is not numeric: 3372 comes before 3363, and 3202
// after 3370. The row for 3001 expands to sub-ids 0 to 3, the row for 3101 to seven records with
// sub-id 0; in all the rows give 74 records, indexes 0 to 73.
constexpr TSentRun kFixedOrder[] = {
    {3001, 3001, 4, SendWhen::Always}, {3005, 3005, 4, SendWhen::Always},
    {3006, 3006, 4, SendWhen::Always}, {3007, 3007, 4, SendWhen::Always},
    {3101, 3107, 1, SendWhen::Always}, one(3201), one(3251), one(3252),
    one(3357, SendWhen::NoFixedIgnition),
    one(3359), one(3360),
    one(3361, SendWhen::AlarmButton),
    one(3372),
    one(3363, SendWhen::Authorisation),
    one(3364, SendWhen::Motohours),
    one(3369, SendWhen::HasKeys),
    one(3365, SendWhen::Camera),
    one(3366, SendWhen::Camera),
    one(3368, SendWhen::HasTempSensors),
    one(3370, SendWhen::Can),
    one(3202, SendWhen::Can),
    one(3362, SendWhen::Can),
    {5001, 5030, 1, SendWhen::Always},
    one(5031), one(5034), one(5036), one(5037),
};

// The repeated groups, in their serialisation order: what their count follows
// and the most any type has.
struct TGroupOrder {
    quint16 id;
    CountOf count;
    quint16 max;
};
constexpr TGroupOrder kGroupOrder[] = {
    {3002, CountOf::Sim, caps_max::sim},
    {3003, CountOf::Sim, caps_max::sim},
    {3004, CountOf::Parameters, kParamCount},
    {3367, CountOf::DigitalInputs, caps_max::digital_input},
    {3351, CountOf::PulseInputs, caps_max::pulse_input},
    {3352, CountOf::FrequencyInputs, caps_max::frequency_input},
    {3353, CountOf::FrequencyOutputs, caps_max::frequency_output},
    {3354, CountOf::FuelSensors, caps_max::fuel_sensor},
    {3356, CountOf::TempSensors, caps_max::temp_sensor},
    {3301, CountOf::Geozones, caps_max::geozone},
    {3253, CountOf::Phones, caps_max::phone},
    {3254, CountOf::Keys, caps_max::key},
    {4001, CountOf::Scenarios, caps_max::scenario},
    {3371, CountOf::MultiInputs, caps_max::multi_input},
    {5035, CountOf::RadioTags, caps_max::radio_tag},
};

quint16 schema_size(quint16 id)
{
    const TRecordLayout *l = record_layout(id);
    // A missing row ends the program when the tables are first built. A size of 0 could not stand
    // in for it, since a span of size 0 means not found.
    if (!l)
        qFatal("setting record %u is sent but has no schema row", unsigned(id));
    return l->size;
}

// The catalogue, its sizes taken from the schema once.
struct Tables {
    std::vector<TFixedSetting> fixed;
    std::vector<TSettingGroup> groups;
    Tables()
    {
        for (const TSentRun &run : kFixedOrder)
            for (int id = run.first_id; id <= run.last_id; ++id)
                for (int sub = 0; sub < run.subs; ++sub)
                    fixed.push_back({quint16(id), quint16(sub), schema_size(quint16(id)), run.when});
        for (const TGroupOrder &g : kGroupOrder)
            groups.push_back({g.id, schema_size(g.id), g.count, g.max});
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// Image layout: the fixed records back to back, then every group sized for its
// largest count, so that no two records ever share bytes.
struct Layout {
    // Both vectors run parallel to those in Tables: entry i is the image offset of fixed record i,
    // or of the first item of group i.
    std::vector<int> fixed;
    std::vector<int> group;
    int size = 0;

    Layout()
    {
        int offset = 0;
        for (const TFixedSetting &f : tables().fixed) {
            fixed.push_back(offset);
            offset += f.size;
        }
        for (const TSettingGroup &g : tables().groups) {
            group.push_back(offset);
            // Space is reserved for the maximum, not the device's count: a group of size 10 and
            // maximum 3 that starts at 100 puts the next one at 130.
            offset += g.size * g.max;
        }
        size = offset;
    }
};

const Layout &layout()
{
    static const Layout l;
    return l;
}

int group_index(quint16 id)
{
    for (int g = 0; g < setting_group_count(); ++g)
        if (tables().groups[g].id == id)
            return g;
    return -1;
}

TSettingSpan image_span(int offset, quint16 size)
{
    return TSettingSpan{SpanArea::Image, offset, size};
}

// Does no range check of its own, so the caller must keep the item below the group's maximum or
// the span runs into the next group.
TSettingSpan group_span(int g, int item)
{
    return image_span(layout().group[g] + item * tables().groups[g].size, tables().groups[g].size);
}

TSettingSpan store_span(int slot, quint16 size)
{
    if (slot < 0)
        return {};
    // For the store, the offset field carries the slot number, not a position in the image. A
    // negative slot gives the empty span above.
    return TSettingSpan{SpanArea::Store, slot, size};
}

} // namespace

const TFixedSetting *fixed_settings()
{
    return tables().fixed.data();
}

int fixed_setting_count()
{
    return int(tables().fixed.size());
}

int setting_group_count()
{
    return int(tables().groups.size());
}

const TSettingGroup *setting_groups()
{
    return tables().groups.data();
}

bool send_condition(SendWhen when, const TDeviceCaps &caps)
{
    switch (when) {
    case SendWhen::Always: return true;
    case SendWhen::NoFixedIgnition: return !caps.fixed_ignition_input;
    case SendWhen::AlarmButton: return caps.has_alarm_button;
    case SendWhen::Authorisation: return caps.has_authorisation;
    case SendWhen::Motohours: return caps.has_motohours;
    case SendWhen::HasKeys: return caps.key_count > 0;
    case SendWhen::Camera: return caps.has_camera;
    case SendWhen::HasTempSensors: return caps.temp_sensor_count > 0;
    case SendWhen::Can: return caps.has_can;
    }
    return false;
}

int group_count(const TSettingGroup &group, const TDeviceCaps &caps)
{
    int n = 0;
    switch (group.count) {
    case CountOf::Sim: n = caps.sim_count; break;
    case CountOf::Parameters: n = kParamCount; break;
    case CountOf::DigitalInputs: n = caps.digital_input_count; break;
    case CountOf::PulseInputs: n = caps.pulse_input_count; break;
    case CountOf::FrequencyInputs: n = caps.frequency_input_count; break;
    case CountOf::FrequencyOutputs: n = caps.frequency_output_count; break;
    case CountOf::FuelSensors: n = caps.fuel_sensor_count; break;
    case CountOf::TempSensors: n = caps.temp_sensor_count; break;
    case CountOf::Geozones: n = caps.geozone_count; break;
    case CountOf::Phones: n = caps.phone_count; break;
    case CountOf::Keys: n = caps.key_count; break;
    case CountOf::Scenarios: n = caps.scenario_count; break;
    case CountOf::MultiInputs: n = caps.multi_input_count; break;
    case CountOf::RadioTags: n = caps.radio_tag_count; break;
    }
    // A count above the storage would address bytes of the next group.
    return qMin<int>(n, group.max);
}

int settings_image_size()
{
    return layout().size;
}

// Tests run from special to general: store parameters, record 3004, the other groups, 3370, the
// output families, and last the fixed table. An empty span means that this device has no such
// setting.
TSettingSpan find_setting(const TDeviceCaps &caps, quint16 id, quint16 sub)
{
    // Writable parameters live in the state store.
    if (id == 113 || id == 115 || id == 1258 || (id >= 2008 && id <= 2015)) {
        const TParamInfo *p = find_param(id);
        return p ? store_span(p->slot, 4) : TSettingSpan{};
    }
    // The sub-id of 3004 is a parameter id, not a position, so it is translated first. The general
    // group branch below would take it as an item number and must not see this record.
    if (id == 3004) {
        const int index = param_index(sub);
        if (index < 0)
            return {};
        return group_span(group_index(3004), index);
    }
    const int g = group_index(id);
    if (g >= 0) {
        // An item past the device's count is not found, although the image has room for it up to
        // the maximum.
        if (sub < group_count(tables().groups[g], caps))
            return group_span(g, sub);
        return {};
    }
    // The sub-id is not compared here: with CAN present, any sub-id of 3370 leads to the same
    // record. The loop at the end requires it to match.
    if (id == 3370) {
        if (!caps.has_can)
            return {};
        for (int i = 0; i < fixed_setting_count(); ++i)
            if (tables().fixed[i].id == 3370)
                return image_span(layout().fixed[i], tables().fixed[i].size);
    }
    // Outputs are numbered from 1: with two outputs, 1061 and 1062 are accepted, while 1063 falls
    // through and is not found in the fixed table either. Large ids fail the same comparison, so
    // no upper limit is needed.
    if (id >= 1061 && id - 1060 <= caps.digital_output_count)
        return store_span(digital_output_slot(id - 1060), 1);
    if (id >= 1341 && id - 1340 <= caps.ext_output_count && id <= 1355)
        return store_span(family_slot(1341, id - 1340), 1);
    // Send conditions are not applied to these records: 3361 is found even without an alarm
    // button, though setting_at reports it as Skip.
    for (int i = 0; i < fixed_setting_count(); ++i)
        if (tables().fixed[i].id == id && tables().fixed[i].sub == sub)
            return image_span(layout().fixed[i], tables().fixed[i].size);
    return {};
}

// Maps one serialised index to a record. Skip still carries the id and sub-id and uses up its
// index, so a fixed record has the same index on every device; indexes in the groups shift with
// the counts of the groups before them.
TSettingAt setting_at(const TDeviceCaps &caps, quint16 index)
{
    TSettingAt r;
    if (index < fixed_setting_count()) {
        const TFixedSetting &f = tables().fixed[index];
        r.id = f.id;
        r.sub = f.sub;
        if (!send_condition(f.when, caps)) {
            r.kind = SettingAtKind::Skip;
            return r;
        }
        r.kind = SettingAtKind::Record;
        r.span = image_span(layout().fixed[index], f.size);
        return r;
    }
    // What is left after the fixed records is counted off group by group. With two SIMs, index 76
    // gives 2; group 3002 takes both, leaving 0, which is sub-id 0 of 3003.
    int rest = index - fixed_setting_count();
    for (int g = 0; g < setting_group_count(); ++g) {
        const int n = group_count(tables().groups[g], caps);
        if (rest >= n) {
            rest -= n;
            continue;
        }
        r.id = tables().groups[g].id;
        // Here the position picks a row of the parameter table and the sub-id becomes that row's
        // parameter id. The span still uses the position, and find_setting gets back to it through
        // param_index.
        if (tables().groups[g].count == CountOf::Parameters) {
            const quint16 pid = param_table()[rest].id;
            r.sub = pid;
            if (!parameter_applicable(caps, pid)) {
                r.kind = SettingAtKind::Skip;
                return r;
            }
        } else {
            r.sub = quint16(rest);
        }
        r.kind = SettingAtKind::Record;
        r.span = group_span(g, rest);
        return r;
    }
    return r;  // End
}

// Decides in three stages, and the first match is final: single ids tied to a capability, numbered
// families limited by a count, then plain ranges. An id that matches nothing is not applicable, so
// setting_at skips it.
bool parameter_applicable(const TDeviceCaps &caps, quint16 id)
{
    switch (id) {
    case 1256: case 1257: return caps.has_authorisation;
    case 1243: case 1244: case 1245: case 1249: return caps.has_accelerometer;
    case 1258: return caps.has_motohours;
    case 1251: return caps.has_alarm_button;
    case 1241: return true;
    case 1253: return caps.has_battery_voltage;
    case 1255: return caps.has_battery_charge;
    default: break;
    }
    struct Family { quint16 base; quint16 last; int count; };
    // The base itself is not a member; numbering starts one above it. With three digital inputs,
    // 1043 is number 3 and applies, while 1044 does not.
    const Family families[] = {
        {1040, 1059, caps.digital_input_count},   {1060, 1079, caps.digital_output_count},
        {1000, 1019, caps.analog_input_count},    {1020, 1039, caps.aux_input_count},
        {1100, 1119, caps.frequency_input_count}, {1120, 1139, caps.frequency_output_count},
        {1080, 1099, caps.pulse_input_count},     {1140, 1159, caps.fuel_sensor_count},
        {1180, 1199, caps.temp_sensor_count},     {116, 216, caps.geozone_count},
        {1200, 1219, caps.tamper_count},          {1260, 1279, caps.ext_input_count},
        {1280, 1299, caps.ext_input_count},       {1300, 1319, caps.ext_input_count},
        {1320, 1339, caps.ext_input_count},       {1340, 1359, caps.ext_output_count},
    };
    for (const Family &f : families)
        if (id > f.base && id <= f.last)
            return id - f.base <= f.count;
    if ((id >= 2 && id <= 5) || (id >= 8 && id <= 11) || (id >= 13 && id <= 20) ||
        (id >= 101 && id <= 110) || (id >= 112 && id <= 116) || (id >= 2001 && id <= 2005) ||
        (id >= 2008 && id <= 2015) || id == 1250 || id == 1252)
        return true;
    if (id >= 2101 && id <= 2134) return caps.has_can_values;
    if (id >= 2151 && id <= 2173) return caps.has_can_lamps;
    if (id >= 2201 && id <= 2220) return caps.has_can_states;
    if (id >= 2251 && id <= 2303) return caps.has_can_special;
    if ((id >= 1650 && id <= 1657) || (id >= 1670 && id <= 1672)) return true;
    return false;
}

void each_used_setting(const TDeviceCaps &caps, const std::function<void(const TSettingAt &)> &fn)
{
    // The limit ends the walk even if End has not come up; a catalogue with more indexes than this
    // would lose its tail.
    for (int index = 0; index < kMaxSettingIndexes; ++index) {
        const TSettingAt at = setting_at(caps, quint16(index));
        if (at.kind == SettingAtKind::End)
            break;
        if (at.kind != SettingAtKind::Skip)
            fn(at);
    }
}
