/*
 * Reads and writes the numbers of a scenario's condition and rebuilds its two sensor tests as the
 * editor would leave them. scenario_condition_as_shown ties the rest together: for each test it
 * looks up the sensor, takes that sensor's bounds, rounds and bounds the threshold, and writes the
 * result over a copy. The ids it accepts come from the caller, for instance as scenario_sensor_ids
 * collects them for a device type.
 */
#include "scenario_condition.h"

#include "param_dictionary.h"
#include "settings_catalogue.h"

#include <QString>

#include <cmath>
#include <cstring>

namespace {

constexpr quint16 kOperationMode = 11;
constexpr int kFirstSensorEntry = 12;  // the thirteenth dictionary entry, id 13

} // namespace

quint32 scenario_uint(const QByteArray &b, int offset, int width)
{
    quint32 v = 0;
    // Most significant byte first: for 0A 01, v is 1 and then 1 * 256 + 10 = 266.
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(offset + i));
    return v;
}

double scenario_float(const QByteArray &b, int offset)
{
    const quint32 bits = scenario_uint(b, offset, 4);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? double(f) : 0.0;
}

void scenario_put_uint(QByteArray &b, int offset, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        b[offset + i] = char((value >> (8 * i)) & 0xFF);
}

void scenario_put_float(QByteArray &b, int offset, double value)
{
    // The value box cannot tell -0 from 0: one zero, whatever it held before.
    const float f = value == 0 ? 0.0f : float(value);
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    scenario_put_uint(b, offset, bits, 4);
}

QSet<quint16> scenario_sensor_ids(const TDeviceCaps &caps)
{
    QSet<quint16> ids;
    // Added apart from the loop, which starts beyond it; the device type is not asked whether it
    // applies.
    if (find_param(kOperationMode))
        ids.insert(kOperationMode);
    const TParamInfo *table = param_table();
    for (int i = kFirstSensorEntry; i < kParamCount; ++i)
        if (parameter_applicable(caps, table[i].id))
            ids.insert(table[i].id);
    return ids;
}

bool scenario_only_changes(const TParamInfo *sensor)
{
    return sensor->type == PARAM_TEXT || sensor->type == PARAM_BYTES;
}

void scenario_value_range(const TParamInfo *p, double *minimum, double *maximum)
{
    *minimum = -kScenarioValueLimit;
    *maximum = kScenarioValueLimit;
    // Null has to be tested first, since scenario_only_changes reads the sensor's type.
    if (!p || scenario_only_changes(p))
        return;
    switch (p->type) {
    case PARAM_U8:
        *minimum = 0, *maximum = 255;
        break;
    case PARAM_U16:
        *minimum = 0, *maximum = 65535;
        break;
    case PARAM_I32:
        *minimum = 0;
        break;
    case PARAM_FLAG:
        *minimum = 0, *maximum = 1;
        break;
    default:
        break;
    }
}

double scenario_value_round(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}

QByteArray scenario_condition_as_shown(const QByteArray &stored, const QSet<quint16> &offered)
{
    if (stored.size() < kScenarioConditionBytes)
        return stored;
    QByteArray b = stored.left(kScenarioConditionBytes);
    for (int n = 0; n < 2; ++n) {
        // Each test is a two-byte sensor id, a four-byte threshold and a condition code: bytes 0,
        // 2 and 6 for the first, 8, 10 and 14 for the second. Byte 7 stands between them.
        const int at = n ? 8 : 0, code_at = n ? 14 : 6;
        const quint16 id = quint16(scenario_uint(stored, at, 2));
        const TParamInfo *p = id && offered.contains(id) ? find_param(id) : nullptr;
        if (p && p->id == kParamDeviceType)
            p = nullptr;
        // With no sensor the widest range applies, so the threshold survives. For a PARAM_U8
        // sensor a stored 300.456 is rounded to 300.46 and then bounded to 255.
        double minimum, maximum;
        scenario_value_range(p, &minimum, &maximum);
        // As the value box takes it: rounded to its decimals, then bounded.
        const double v = qBound(scenario_value_round(minimum), scenario_value_round(scenario_float(stored, at + 2)),
                                scenario_value_round(maximum));
        const quint32 code = quint8(stored.at(code_at));
        scenario_put_uint(b, at, p ? id : 0, 2);
        scenario_put_float(b, at + 2, v);
        scenario_put_uint(b, code_at,
                 !p ? 0 : scenario_only_changes(p) ? quint32(ScenarioChanged)
                        : code <= ScenarioEqual ? code : quint32(ScenarioLess),
                 1);
    }
    b[7] = stored.at(7) ? 1 : 0;
    return b;
}
