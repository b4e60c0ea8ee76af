// The item behind every label and value cell of the state pages and CAN tables.
#pragma once

#include "state_value.h"

#include <QStandardItem>

class DeviceData;

struct TStateItemDescr {
    qint32 kind = STATE_NUMBER;     // EStateItemKind
    int slot = -1;                  // value slot in the state store
    const quint8 *valid = nullptr;  // validity byte: 0 shows the no-data text
    QString on_text;
    QString off_text;
    QString no_data_text;
    quint16 text_length = 0;
    quint8 type = 0;                // EParamType
};

class State_item : public QStandardItem
{
public:
    explicit State_item(const QString &label);
    State_item(const DeviceData *data, const TStateItemDescr &descr);

    QVariant data(int role = Qt::UserRole + 1) const override;

    bool is_value() const { return data_ != nullptr; }
    int slot() const { return descr_.slot; }

private:
    const DeviceData *data_ = nullptr;
    TStateItemDescr descr_;
    QString label_;
    int slot_size_ = 0;
};
