// Decoding a field of a setting record as one line of text, for the tools and
// the comparisons; the fields themselves are described in the settings schema.
#pragma once

#include "settings_schema.h"

#include <QByteArray>
#include <QString>

// A field's value as one line of text: numbers in decimal, flags "on"/"off", texts
// quoted with line breaks shown as \n and \r, enumerations and parameters with
// their name, identifiers in hex. record must hold the field.
QString decode_field(const TRecordField &field, const QByteArray &record, bool english = true);
