/*
 * Shows one field of the settings storage as text and writes each edit back at once. Get_data
 * turns the stored bytes into text according to the kind, and Update_setting does the reverse
 * whenever the text changes. The accept_edits flag separates the two directions, so that filling
 * the editor does not write to the storage.
 */
#include "line_edit_widget.h"

#include "text_codec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// Gives 0 to 15 for a hexadecimal digit of either case, and -1 for any other character, which lets
// the caller skip a bad pair.
int hex_digit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

line_edit_widget::line_edit_widget(const TLineEditParams &p, QWidget *parent) : QWidget(parent), params(p)
{
    label_ = new QLabel(params.label, this);
    edit = new QLineEdit(this);
    edit->setMinimumWidth(100);
    if (!params.tooltip.isEmpty()) {
        label_->setToolTip(params.tooltip);
        edit->setToolTip(params.tooltip);
    }
    if (!params.input_mask.isEmpty())
        edit->setInputMask(params.input_mask);
    if (!params.reg_exp.isEmpty())
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(params.reg_exp), edit));

    layout_ = new QHBoxLayout(this);
    layout_->setSpacing(2);
    layout_->setContentsMargins(5, 0, 5, 0);
    layout_->addWidget(label_);
    layout_->addStretch();
    layout_->addWidget(edit);
    setContentsMargins(5, 0, 5, 0);

    connect(edit, &QLineEdit::textChanged, this, &line_edit_widget::Update_setting);
    Get_data();
}

// The number of bytes read and written. The two numeric kinds are four bytes whatever length says;
// for the others a negative length counts as 0.
int line_edit_widget::width() const
{
    switch (params.kind) {
    case TLineEditParams::Float32:
    case TLineEditParams::HexUint32:
        return 4;
    default:
        return qMax(0, params.length);
    }
}

void line_edit_widget::set_editable(bool editable)
{
    edit->setReadOnly(!editable);
}

QString line_edit_widget::float_text(float value)
{
    // The shortest text that parses back to the same float.
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        bool ok = false;
        if (text.toFloat(&ok) == value && ok)
            return text;
    }
    return QString::number(double(value), 'g', 9);
}

QString line_edit_widget::fixed_text(float value, int decimals)
{
    // What the field's validator takes: no exponent, no "nan" (shown empty).
    if (!qIsFinite(value))
        return QString();
    QString text = QString::number(double(value), 'f', decimals);
    // Zeros are dropped only behind a decimal point: "2.50" becomes "2.5" and "3.00" becomes "3",
    // but "100" stays whole.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value can round to nothing: -0.001 with two decimals gives "-0.00", then
    // "-0", and is shown as "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

void line_edit_widget::Get_data()
{
    // setText signals textChanged, and without this the shown text, perhaps rounded, would be
    // written over the stored value.
    accept_edits = false;
    QString text;
    switch (params.kind) {
    case TLineEditParams::Text:
        text = decode_cp1251(params.storage.read(width()));
        // The zero bytes that pad a short text are not part of it.
        text.remove(QChar(0));
        break;
    case TLineEditParams::Float32:
        text = params.decimals >= 0 ? fixed_text(params.storage.read_float(), params.decimals)
                                    : float_text(params.storage.read_float());
        break;
    case TLineEditParams::HexBytes:
    case TLineEditParams::HexUint32: {
        QByteArray bytes = params.storage.read(width());
        // The lowest byte is stored first but shown last: bytes 78 56 34 12 appear as "12345678".
        std::reverse(bytes.begin(), bytes.end());
        text = QString::fromLatin1(bytes.toHex());
        break;
    }
    default:
        break;
    }
    if (text.isEmpty()) {
        edit->clear();
    } else {
        edit->setText(text);
        // A text longer than the field shows its start (a server's name), not its tail.
        edit->setCursorPosition(0);
    }
    accept_edits = true;
}

void line_edit_widget::Clear()
{
    params.storage.write(QByteArray(width(), '\0'));
    Get_data();
}

void line_edit_widget::Update_setting()
{
    if (!accept_edits)
        return;
    const QString text = edit->text();
    const int n = width();
    switch (params.kind) {
    case TLineEditParams::Text: {
        // Cut after encoding, so n limits bytes; the zero padding then wipes the rest of a longer
        // earlier text.
        QByteArray bytes = encode_cp1251(text).left(n);
        bytes.append(QByteArray(n - bytes.size(), '\0'));
        params.storage.write(bytes);
        break;
    }
    case TLineEditParams::Float32: {
        bool ok = false;
        const float f = text.toFloat(&ok);
        // Text that does not parse, such as an empty editor, stores 0.
        params.storage.write_float(ok ? f : 0.0f);
        break;
    }
    case TLineEditParams::HexBytes: {
        // Shown most significant byte first: the last two digits are byte 0.
        QByteArray bytes(n, '\0');
        for (int k = 0; k < n; ++k) {
            // With n = 4, byte 0 comes from characters 6 and 7 and byte 3 from characters 0 and 1.
            // A pair that is missing or not hexadecimal leaves its byte 0.
            const int at = 2 * (n - k) - 2;
            if (at + 1 >= text.size())
                continue;
            const int high = hex_digit(text.at(at)), low = hex_digit(text.at(at + 1));
            if (high >= 0 && low >= 0)
                bytes[k] = char(high << 4 | low);
        }
        params.storage.write(bytes);
        break;
    }
    case TLineEditParams::HexUint32: {
        bool ok = false;
        const uint v = text.toUInt(&ok, 16);
        params.storage.write_uint(ok ? v : 0u, 4);
        break;
    }
    default:
        break;
    }
}
