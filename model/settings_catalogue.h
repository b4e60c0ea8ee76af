// The settings catalogue: which setting records exist, their sizes, the order in
// which they are serialised, and where each lives in the settings image. Pure
// functions of the capability block; the shared object adds the locking.
#pragma once

#include "device_caps.h"

#include <QtGlobal>

#include <functional>

// When a fixed record is sent (serialised); other records are always sent.
enum class SendWhen : quint8 {
    Always,
    NoFixedIgnition,
    AlarmButton,
    Authorisation,
    Motohours,
    HasKeys,
    Camera,
    HasTempSensors,
    Can,
};

struct TFixedSetting {
    quint16 id;
    quint16 sub;
    quint16 size;
    SendWhen when;
};

// What the number of records of a repeated group follows.
enum class CountOf : quint8 {
    Sim,
    Parameters,
    DigitalInputs,
    PulseInputs,
    FrequencyInputs,
    FrequencyOutputs,
    FuelSensors,
    TempSensors,
    Geozones,
    Phones,
    Keys,
    Scenarios,
    MultiInputs,
    RadioTags,
};

struct TSettingGroup {
    quint16 id;
    quint16 size;
    CountOf count;
    quint16 max;
};

constexpr int kMaxSettingIndexes = 1024;

// Each record's size is its schema row's (settings_schema): only the order,
// the send conditions and the groups' counts are the catalogue's own.
const TFixedSetting *fixed_settings();
int fixed_setting_count();
const TSettingGroup *setting_groups();
int setting_group_count();
bool send_condition(SendWhen when, const TDeviceCaps &caps);
int group_count(const TSettingGroup &group, const TDeviceCaps &caps);

// Where a record's bytes are: in the settings image, or (for the few writable
// parameters) in the state store.
enum class SpanArea : quint8 { None, Image, Store };

struct TSettingSpan {
    SpanArea area = SpanArea::None;
    int offset = 0;
    quint16 size = 0;  // 0: not found
    bool found() const { return size != 0; }
};

enum class SettingAtKind : quint8 { Record, Skip, End };

struct TSettingAt {
    SettingAtKind kind = SettingAtKind::End;
    quint16 id = 0;
    quint16 sub = 0;
    TSettingSpan span;
};

int settings_image_size();

TSettingSpan find_setting(const TDeviceCaps &caps, quint16 id, quint16 sub);
TSettingAt setting_at(const TDeviceCaps &caps, quint16 index);
bool parameter_applicable(const TDeviceCaps &caps, quint16 id);
// Every record the capabilities use (skips left out), in serialisation order.
void each_used_setting(const TDeviceCaps &caps, const std::function<void(const TSettingAt &)> &fn);
