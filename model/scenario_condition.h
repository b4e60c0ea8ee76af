// The condition half of a scenario (record 4001, bytes 0..14) as its editor
// shows it: which sensors a device type offers, which thresholds and
// conditions each admits, and what showing a stored condition leaves in it.
#pragma once

#include "device_caps.h"

#include <QByteArray>
#include <QSet>

struct TParamInfo;

constexpr int kScenarioConditionBytes = 15;
// The editor's value boxes hold at most this much either way.
constexpr double kScenarioValueLimit = 4294967295.0;

enum EScenarioCondition : quint8 { ScenarioLess = 0, ScenarioGreater = 1, ScenarioChanged = 2, ScenarioEqual = 3 };

// The condition's numbers: little-endian integers, and thresholds as the value
// boxes take them (not a number or infinite reads as 0; -0 is written as 0).
quint32 scenario_uint(const QByteArray &record, int offset, int width);
double scenario_float(const QByteArray &record, int offset);
void scenario_put_uint(QByteArray &record, int offset, quint32 value, int width);
void scenario_put_float(QByteArray &record, int offset, double value);

// The operation mode, then every parameter from id 13 on that the type has.
QSet<quint16> scenario_sensor_ids(const TDeviceCaps &caps);
// A text or a byte block can only change: there is nothing to compare it with.
bool scenario_only_changes(const TParamInfo *sensor);
// The thresholds a sensor admits; no sensor and texts keep the widest.
void scenario_value_range(const TParamInfo *sensor, double *minimum, double *maximum);
// The value box's own rounding, at two decimals.
double scenario_value_round(double value);
// The condition half as its editor can show it, for a sensor list
// offering `offered`: unknown sensors become none, thresholds rounded and
// bounded, a condition the sensor does not admit becomes its first.
QByteArray scenario_condition_as_shown(const QByteArray &stored, const QSet<quint16> &offered);
