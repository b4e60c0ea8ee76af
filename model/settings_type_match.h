// Which device type a settings file was written for, told from its records
// alone: a file holds exactly the records its type's catalogue uses.
#pragma once

#include "device_caps.h"

#include <QByteArray>
#include <QVector>

// One record of a file or a catalogue: what tells types apart.
struct TRecordShape {
    quint16 id = 0;
    quint16 sub = 0;
    quint16 size = 0;
    friend bool operator==(const TRecordShape &a, const TRecordShape &b)
    {
        return a.id == b.id && a.sub == b.sub && a.size == b.size;
    }
};

// The records a device type's catalogue uses, in serialisation order.
QVector<TRecordShape> catalogue_shapes(const TDeviceCaps &caps);

// How well a run of records fits one device type's catalogue.
struct TTypeFit {
    quint8 code = 0;
    int missing = 0;  // records of the catalogue that the run lacks; 0: an exact fit
};

// The known device types a run of setting records (no tag, no header) could
// have been written for: those whose catalogue has every record of the run,
// with its size. Best first: fewest catalogue records missing from the run,
// then the lower code; an exact fit lacks none. Several types fit exactly
// when they use the same records. None fits a run that is empty, cut short,
// repeats a record, or holds one that no type has.
QVector<TTypeFit> matching_device_types(const QByteArray &records);
