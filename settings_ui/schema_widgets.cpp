/*
 * Turns a schema place into a bound editor widget. make_setting_widget asks the place whether the
 * device type shows it and which editor it takes, then passes it to number_params, choice_params
 * or line_params. Those copy label, tooltip and limits out of the schema and tie the result to the
 * field's bytes through bound(). No state is kept between calls.
 */
#include "schema_widgets.h"

#include "param_dictionary.h"

namespace {

quint8 value_type(const TRecordField &f)
{
    // Width decides before kind: a flag two bytes wide is handled as PARAM_U16, and only the
    // remaining widths are split into flag and byte.
    switch (f.width) {
    case 2: return PARAM_U16;
    case 4: return PARAM_I32;
    default: return f.kind == FieldKind::Flag ? PARAM_FLAG : PARAM_U8;
    }
}

SettingField bound(DeviceData *data, const TSettingPlace &place)
{
    return SettingField(data, place.id, place.sub, place.field->offset);
}

} // namespace

TCheckEditParams number_params(DeviceData *data, const TDeviceCaps &caps, const TSettingPlace &place, bool labelled)
{
    const TRecordField &f = *place.field;
    const FieldEditor editor = f.editor_for(caps, place.instance);
    TCheckEditParams p;
    if (labelled)
        p.label = place_label(place);
    p.storage = bound(data, place);
    p.value_type = value_type(f);
    p.minimum = f.minimum;
    p.maximum = editor == FieldEditor::CheckOnly ? 1 : f.top(caps);
    // A lone check box has just two states, so its range is fixed at 0 to 1 whatever limits the
    // schema gives.
    if (editor == FieldEditor::CheckOnly)
        p.minimum = 0;
    p.tooltip = f.tooltip ? schema_text(f.tooltip) : QString();
    p.has_check = editor == FieldEditor::CheckSpin || editor == FieldEditor::CheckOnly;
    p.has_spin = editor == FieldEditor::CheckSpin || editor == FieldEditor::SpinOnly;
    return p;
}

TComboParams choice_params(DeviceData *data, const TDeviceCaps &caps, const TSettingPlace &place, bool labelled)
{
    const TRecordField &f = *place.field;
    TComboParams p;
    if (labelled)
        p.label = place_label(place);
    p.storage = bound(data, place);
    p.value_type = value_type(f);
    p.tooltip = f.tooltip ? schema_text(f.tooltip) : QString();
    // Choices past the last schema text show their own number: with 2 texts and 4 choices the
    // items are the two texts, then "2" and "3". The item count may differ between device types.
    for (int i = 0; i < f.choice_count(caps); ++i)
        p.items << (i < f.text_count ? schema_text(f.texts[i].ru) : QString::number(i));
    return p;
}

TLineEditParams line_params(DeviceData *data, const TSettingPlace &place, bool labelled)
{
    const TRecordField &f = *place.field;
    TLineEditParams p;
    if (labelled)
        p.label = place_label(place);
    p.storage = bound(data, place);
    p.tooltip = f.tooltip ? schema_text(f.tooltip) : QString();
    p.input_mask = f.input_mask ? QString::fromLatin1(f.input_mask) : QString();
    p.reg_exp = f.pattern ? QString::fromLatin1(f.pattern) : QString();
    p.decimals = f.decimals;
    switch (f.kind) {
    case FieldKind::Float:
        p.kind = TLineEditParams::Float32;
        p.length = 10;
        break;
    case FieldKind::Identifier:
        // Four-byte identifiers are edited as one number, other widths as a run of bytes; the
        // length counts bytes here, not hex digits.
        p.kind = f.width == 4 ? TLineEditParams::HexUint32 : TLineEditParams::HexBytes;
        p.length = f.width;
        break;
    default:
        // A text keeps its last byte 0.
        p.kind = TLineEditParams::Text;
        // A 16-byte field therefore takes at most 15.
        p.length = f.width - 1;
        break;
    }
    return p;
}

QWidget *make_setting_widget(DeviceData *data, const TDeviceCaps &caps, const TSettingPlace &place, QWidget *parent,
                             bool labelled)
{
    // Callers must expect null here and leave the field out of their layout.
    if (!place.shown(caps))
        return nullptr;
    switch (place.field->editor_for(caps, place.instance)) {
    case FieldEditor::CheckSpin:
    case FieldEditor::CheckOnly:
    case FieldEditor::SpinOnly:
        return new check_edit_widget(number_params(data, caps, place, labelled), parent);
    case FieldEditor::Choice:
        return new combo_widget(choice_params(data, caps, place, labelled), parent);
    case FieldEditor::Line:
        return new line_edit_widget(line_params(data, place, labelled), parent);
    default:
        return nullptr;
    }
}
