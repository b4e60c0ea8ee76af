#include "state_item.h"

#include "device_data.h"
#include "param_dictionary.h"

State_item::State_item(const QString &label) : label_(label)
{
}

State_item::State_item(const DeviceData *data, const TStateItemDescr &descr)
    : data_(data), descr_(descr), slot_size_(4)
{
    // The slot is as large as its record; the analog output slots have none and hold floats.
    for (int i = 0; i < kParamCount; ++i) {
        if (param_table()[i].slot == descr.slot) {
            slot_size_ = param_table()[i].size;
            break;
        }
    }
}

QVariant State_item::data(int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QStandardItem::data(role);
    if (!data_)
        return label_;
    // Nothing read yet on this connection is no value, not a zero.
    if (!descr_.valid || *descr_.valid == 0 || !data_->slot_received(descr_.slot))
        return descr_.no_data_text;
    QByteArray bytes(slot_size_, '\0');
    data_->read_slot(descr_.slot, bytes.data(), slot_size_);
    return present_state_value(descr_.kind, descr_.type, bytes, descr_.text_length, descr_.on_text,
                               descr_.off_text);
}
