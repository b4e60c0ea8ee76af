// The parameter dictionary: every live value the tracker reports, in table order,
// and the layout of the state store that keeps the latest value of each.
#pragma once

#include <QByteArray>
#include <QtGlobal>

enum EParamType : quint8 {
    PARAM_U8 = 1,
    PARAM_U16 = 2,
    PARAM_I32 = 3,
    PARAM_FLOAT = 4,
    PARAM_TEXT = 5,
    PARAM_BYTES = 6,
    PARAM_FLAG = 7,
};

struct TParamInfo {
    quint16 id;
    const char *name_ru;  // UTF-8 in the source; get_param_ru hands it out as Windows-1251
    const char *name_en;
    quint8 size;
    quint8 type;          // EParamType
    quint16 aux;          // 65535 = none
    int slot;             // byte offset in the state store, -1 for ids 1 and 12
};

constexpr int kParamCount = 366;
constexpr quint16 kAuxNone = 65535;
constexpr quint8 proto_ver = 1;

constexpr quint16 kParamDeviceType = 1;
constexpr quint16 kParamProtoVer = 12;
constexpr quint16 kParamCanBootInfo = 2998;
constexpr quint16 kParamCanUpdatePercent = 2999;

// Table order, as the state groups and the transmission page walk it.
const TParamInfo *param_table();
// Position in table order of the first record with this id, or -1.
int param_index(quint16 id);
const TParamInfo *find_param(quint16 id);

// Lookup by id. Returns the value size, 0 when the id is unknown (then no output is
// touched). The name is NUL-terminated Windows-1251; aux only when asked for.
quint8 get_param_ru(quint16 id, QByteArray *name, int *slot, quint8 *type, quint16 *aux = nullptr);
quint8 get_param_en(quint16 id, QByteArray *name, int *slot, quint8 *type, quint16 *aux = nullptr);

// State groups 0..12. Resolves to the first and last record positions the engine
// reads; unknown ids resolve to position 0 (the device type), so groups 9 and 11
// and numbers outside the table read the device type alone.
constexpr int kStateGroupCount = 13;
void state_group_range(int group, int *first, int *last);

// State store layout. Families lie in consecutive slots in member order; the two
// analog output slots follow analog input 4 and digital outputs 3 and 4 (writable,
// no dictionary record) follow digital output 2.
int state_store_size();
int analog_output_slot(int n);   // n = 1..2
// Slot of member n (1-based) of the family whose first member has this id, or -1.
int family_slot(quint16 first_id, int n);
// Slot of a digital output, 1..4, including the two that have no dictionary record.
int digital_output_slot(int n);
