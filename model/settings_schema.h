// Every setting described once, as data: for each record its id, size, name for
// tools, page and section; for each field its offset, width, kind, the editor
// a page shows it with (and so what showing it does to the value), its range,
// choices, label, tooltip and the condition under which a device type shows it.
// Labels, tooltips, section titles and choice texts are translation sources of
// the "SettingsSchema" context. No widgets here: pages, normalisation, the
// search index and the tools all read this one table.
#pragma once

#include "device_caps.h"

#include <QString>
#include <QtGlobal>

enum class FieldKind : quint8 {
    UInt,       // unsigned little-endian integer of the field's width
    Float,      // IEEE-754 single, little-endian
    Flag,       // 0 off, anything else on
    Text,       // Windows-1251, NUL-padded
    Enum,       // unsigned byte with named values
    PinUse,     // 1 no, above 1 yes
    Identifier, // bytes stored least significant first, shown as hex most significant first
    Raw,        // carried as received
    Parameter,  // unsigned id of a parameter of the dictionary, shown with its name
};

// How a page shows a field, which decides what showing it does to the value.
enum class FieldEditor : quint8 {
    None,       // carried, never shown
    CheckSpin,  // a box and a number: 0 is off, anything else is kept in the range
    CheckOnly,  // a box alone: 0 or 1
    SpinOnly,   // a number alone: always in the range
    Choice,     // a list: the position is the value; a value without an item is kept
    Line,       // typed text, a decimal fraction or hex digits: shown as stored
    UsePin,     // the server's PIN box: shown ticked above 1, written only when used
    Scenario,   // part of a scenario's condition, shown by the condition editor
};

enum class SettingsPage : quint8 {
    None,
    Connection,
    Transmission,
    Track,
    Power,
    Security,
    Geozones,
    Sensors,
    Scenarios,
    Can,
    RadioTags,
};

// How a record's instances are numbered in the tools' names.
enum class RecordIndex : quint8 {
    None,       // one record: "track.every_s"
    Sub,        // by sub-id: "server[2].address"
    Id,         // by id within a run of ids (5001..5015): "ext_input[3].input_type"
    Parameter,  // by the parameter id in the sub-id: "transmit[1041].every_s"
};

// `instance` counts the record's instances as its name does (record_instance).
using CapsTest = bool (*)(const TDeviceCaps &caps, int instance);
using CapsBound = int (*)(const TDeviceCaps &caps);

struct TEnumText {
    const char *ru;  // the item's text, a translation source
    const char *en;  // its name for tools
};

struct TRecordField {
    quint16 offset;
    quint8 width;
    FieldKind kind;
    const char *name;
    const TEnumText *texts = nullptr;
    quint8 text_count = 0;
    FieldEditor editor = FieldEditor::None;
    int minimum = 0;
    int maximum = 0;
    CapsBound maximum_from = nullptr;  // a count of the device type, instead of maximum
    const char *label = nullptr;
    const char *tooltip = nullptr;
    CapsTest shown = nullptr;          // nullptr: always shown (when the editor is not None)
    CapsTest box_only = nullptr;       // a CheckSpin shown as a box alone when this holds
    // What may be typed into a Line: an input mask, a pattern the whole text
    // must match, and for a decimal fraction the most decimals shown.
    const char *input_mask = nullptr;
    const char *pattern = nullptr;
    qint8 decimals = -1;
    quint8 min_length = 0;  // the fewest characters a text takes (the device's PIN: all four)

    // Modifiers for the table.
    constexpr TRecordField with_texts(const TEnumText *t, quint8 n) const
    {
        TRecordField f = *this;
        f.texts = t;
        f.text_count = n;
        return f;
    }
    constexpr TRecordField when(CapsTest test) const
    {
        TRecordField f = *this;
        f.shown = test;
        return f;
    }
    constexpr TRecordField up_to(CapsBound bound) const
    {
        TRecordField f = *this;
        f.maximum_from = bound;
        return f;
    }
    constexpr TRecordField tip(const char *text) const
    {
        TRecordField f = *this;
        f.tooltip = text;
        return f;
    }

    constexpr TRecordField required(quint8 characters = 1) const
    {
        TRecordField f = *this;
        f.min_length = characters;
        return f;
    }
    constexpr TRecordField masked(const char *mask) const
    {
        TRecordField f = *this;
        f.input_mask = mask;
        return f;
    }
    constexpr TRecordField matching(const char *regular_expression, qint8 shown_decimals = -1) const
    {
        TRecordField f = *this;
        f.pattern = regular_expression;
        f.decimals = shown_decimals;
        return f;
    }
    constexpr TRecordField box_only_when(CapsTest test) const
    {
        TRecordField f = *this;
        f.box_only = test;
        return f;
    }

    bool shown_for(const TDeviceCaps &caps, int instance) const
    {
        return editor != FieldEditor::None && (!shown || shown(caps, instance));
    }
    // The editor an instance is shown with.
    FieldEditor editor_for(const TDeviceCaps &caps, int instance) const
    {
        return editor == FieldEditor::CheckSpin && box_only && box_only(caps, instance) ? FieldEditor::CheckOnly
                                                                                         : editor;
    }
    // The range a device type gives the number; the top is never below the bottom.
    int top(const TDeviceCaps &caps) const
    {
        const int t = maximum_from ? maximum_from(caps) : maximum;
        return t < minimum ? minimum : t;
    }
    // A Choice's items: its texts, then numbers up to its top.
    int choice_count(const TDeviceCaps &caps) const
    {
        const int numbers = top(caps) + 1;
        return numbers > text_count ? numbers : text_count;
    }
};

struct TRecordLayout {
    quint16 first_id;
    quint16 last_id;  // a run of ids sharing one layout (5001..5015, ...)
    quint16 size;
    const char *title;  // what the record is, in English
    const TRecordField *fields;
    quint8 field_count;
    const char *name = nullptr;  // the tools' prefix: "server", "track"
    RecordIndex index = RecordIndex::None;
    SettingsPage page = SettingsPage::None;
    const char *section = nullptr;  // translation source; %1 is the instance's number from 1
};

// The layout of a setting record id, or nullptr for ids that are no setting record.
const TRecordLayout *record_layout(quint16 id);
const TRecordLayout *record_layouts(int *count);

// The tools' name of a field of one record: "server[2].address", "track.every_s".
QString setting_name(const TRecordLayout &record, const TRecordField &field, quint16 id, quint16 sub);
// The field a tools' name stands for, with the id and sub-id it addresses; false
// when no field has that name.
bool find_setting_name(const QString &name, const TRecordLayout **record, const TRecordField **field, quint16 *id,
                       quint16 *sub);

// The instance number (from 0) of a record of a layout, as its name counts it.
int record_instance(const TRecordLayout &record, quint16 id, quint16 sub);

// One field of one instance of a record, found by the record's and the field's
// names ("fuel_sensor", "address", instance 2); record null when there is none.
struct TSettingPlace {
    const TRecordLayout *record = nullptr;
    const TRecordField *field = nullptr;
    quint16 id = 0;
    quint16 sub = 0;
    int instance = 0;
    bool shown(const TDeviceCaps &caps) const { return field && field->shown_for(caps, instance); }
};
TSettingPlace setting_place(const char *record, const char *field, int instance = 0);
// The field's label or the record's section for the instance, translated.
QString place_label(const TSettingPlace &place);
QString place_section(const TSettingPlace &place);

// Texts of the table are translated here.
QString schema_text(const char *source);
constexpr const char kSchemaContext[] = "SettingsSchema";
