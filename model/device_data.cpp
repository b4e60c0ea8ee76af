/*
 * Keeps state values, settings and capabilities in memory behind one non-recursive mutex. State
 * values are addressed by dictionary id or slot, settings by a span looked up for the current
 * capabilities, so the device type applied last decides which records are found, written or built
 * into a blob. A method that needs another locking method calls it before taking the lock itself,
 * since locking twice in one thread would hang. A write that changes a setting ends with the
 * listener call, after the lock is released.
 */
#include "device_data.h"

#include "model_log.h"
#include "param_dictionary.h"
#include "settings_blob.h"
#include "settings_signature.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>

// received_ takes its size from store_, so store_ must stay declared before it in the class.
DeviceData::DeviceData()
    : store_(size_t(state_store_size()), 0), received_(store_.size(), 0), image_(size_t(settings_image_size()), 0)
{
}

TDeviceCaps DeviceData::caps() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return caps_;
}

// The new block is filled in a local first, so an unknown code leaves the current capabilities
// untouched. The device type byte is separate and is not changed here.
bool DeviceData::apply_device_type(int code)
{
    TDeviceCaps next;
    if (!::apply_device_type(next, code))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    caps_ = next;
    return true;
}

quint8 DeviceData::device_type() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return device_type_;
}

void DeviceData::set_device_type(quint8 code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    device_type_ = code;
}

bool DeviceData::store_param_value(quint16 id, const QByteArray &value)
{
    const TParamInfo *p = find_param(id);
    if (!p || value.size() != p->size)
        return false;
    if (id == kParamDeviceType) {
        set_device_type(quint8(value.at(0)));
        return true;
    }
    if (p->slot < 0)
        return false;
    write_slot(p->slot, value.constData(), p->size);
    return true;
}

// Empty means an unknown id. A known value that has not arrived yet reads as whatever the store
// holds, zeros at first; slot_received() tells the difference.
QByteArray DeviceData::param_value(quint16 id) const
{
    const TParamInfo *p = find_param(id);
    if (!p)
        return QByteArray();
    if (id == kParamDeviceType)
        return QByteArray(1, char(device_type()));
    if (id == kParamProtoVer)
        return QByteArray(1, char(proto_ver));
    QByteArray out(p->size, '\0');
    read_slot(p->slot, out.data(), p->size);
    return out;
}

void DeviceData::read_slot(int slot, void *dst, int size) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The sign tests come first because a negative int cast to size_t would become huge. On a bad
    // range the destination is zeroed, so the caller never reads uninitialised bytes.
    if (slot < 0 || size < 0 || size_t(slot) + size_t(size) > store_.size()) {
        std::memset(dst, 0, size_t(qMax(size, 0)));
        return;
    }
    std::memcpy(dst, store_.data() + slot, size_t(size));
}

void DeviceData::write_slot(int slot, const void *src, int size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (slot < 0 || size < 0 || size_t(slot) + size_t(size) > store_.size())
        return;
    // Only the first byte of the slot is marked, so slot_received() must be asked with the same
    // offset that was written. An empty write marks nothing; its slot could be one past the end.
    std::memcpy(store_.data() + slot, src, size_t(size));
    if (size > 0)
        received_[size_t(slot)] = 1;
}

bool DeviceData::slot_received(int slot) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slot >= 0 && size_t(slot) < received_.size() && received_[size_t(slot)] != 0;
}

// Clears only the marks: the old bytes stay in the store and read_slot() still returns them.
void DeviceData::forget_state_values()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(received_.begin(), received_.end(), quint8(0));
}

TCan_boot_inf DeviceData::can_boot_info() const
{
    TCan_boot_inf info;
    // The dictionary must contain this id, as the lookup result is used without a null check.
    read_slot(find_param(kParamCanBootInfo)->slot, &info, sizeof info);
    return info;
}

// Writing zeros also marks the slot as received, so afterwards the record's valid byte, not
// slot_received(), shows that there is no information.
void DeviceData::clear_can_boot_info()
{
    const TCan_boot_inf zero{};
    write_slot(find_param(kParamCanBootInfo)->slot, &zero, sizeof zero);
}

TCan_program_state DeviceData::can_program_state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return can_program_;
}

void DeviceData::set_can_program_state(const TCan_program_state &state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    can_program_ = state;
}

// The caller must hold mutex_ for as long as it uses the reference.
std::vector<quint8> &DeviceData::area(SpanArea a)
{
    return a == SpanArea::Store ? store_ : image_;
}

const std::vector<quint8> &DeviceData::area(SpanArea a) const
{
    return a == SpanArea::Store ? store_ : image_;
}

// caps() takes the lock, so this must not be called with mutex_ held; the same goes for the next
// two methods.
TSettingSpan DeviceData::find_setting(quint16 id, quint16 sub) const
{
    return ::find_setting(caps(), id, sub);
}

TSettingAt DeviceData::setting_at(quint16 index) const
{
    return ::setting_at(caps(), index);
}

bool DeviceData::parameter_applicable(quint16 id) const
{
    return ::parameter_applicable(caps(), id);
}

QByteArray DeviceData::read_setting(const TSettingSpan &span) const
{
    if (!span.found())
        return QByteArray();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto &a = area(span.area);
    return QByteArray(reinterpret_cast<const char *>(a.data()) + span.offset, span.size);
}

bool DeviceData::write_setting(const TSettingSpan &span, const QByteArray &bytes)
{
    if (!span.found() || bytes.size() != span.size)
        return false;
    return write_setting_part(span, 0, bytes);
}

void DeviceData::set_settings_listener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

// The listener is copied under the lock and called outside it, so it may read or write settings
// itself without a deadlock.
void DeviceData::settings_written() const
{
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listener = listener_;
    }
    if (listener)
        listener();
}

namespace {

bool part_inside(const TSettingSpan &span, int offset, int width)
{
    // Subtracting the offset avoids an overflow that adding it to the width could cause. With size
    // 4, offset 2 and width 3, the test 3 <= 2 fails.
    return span.found() && offset >= 0 && width > 0 && width <= int(span.size) - offset;
}

} // namespace

QByteArray DeviceData::read_setting_part(const TSettingSpan &span, int offset, int width) const
{
    if (!part_inside(span, offset, width))
        return QByteArray();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto &a = area(span.area);
    return QByteArray(reinterpret_cast<const char *>(a.data()) + span.offset + offset, width);
}

bool DeviceData::write_setting_part(const TSettingSpan &span, int offset, const QByteArray &bytes)
{
    if (!part_inside(span, offset, bytes.size()))
        return false;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quint8 *at = area(span.area).data() + span.offset + offset;
        // Writing identical bytes succeeds but does not call the listener.
        changed = std::memcmp(at, bytes.constData(), size_t(bytes.size())) != 0;
        if (changed)
            std::memcpy(at, bytes.constData(), size_t(bytes.size()));
    }
    if (changed)
        settings_written();
    return true;
}

QByteArray DeviceData::setting(quint16 id, quint16 sub) const
{
    return read_setting(find_setting(id, sub));
}

bool DeviceData::set_setting(quint16 id, quint16 sub, const QByteArray &bytes)
{
    return write_setting(find_setting(id, sub), bytes);
}

// Settings whose span lies in the state store keep their values. The listener is called even if
// the image was already zero.
void DeviceData::clear_settings_image()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fill(image_.begin(), image_.end(), 0);
    }
    settings_written();
}

bool DeviceData::holds_empty_settings() const
{
    const QByteArray pin = setting(kDevicePinSetting, 0);
    // A device type without this setting gives an empty array and counts as unset too.
    return pin.isEmpty() || pin.at(0) == 0;
}

QByteArray DeviceData::build_settings_blob() const
{
    QByteArray records;
    // The callback runs with mutex_ held, so it reads the area directly; read_setting() would lock
    // again and hang. Signing works on the finished copy, after the lock is released.
    each_used_setting([&](const TSettingAt &at) {
        const auto &a = area(at.span.area);
        append_setting_record(records, at.id, at.sub, reinterpret_cast<const char *>(a.data()) + at.span.offset,
                              at.span.size);
    });
    return sign_settings_records(records);
}

void DeviceData::each_used_setting(const std::function<void(const TSettingAt &)> &fn) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    ::each_used_setting(caps_, fn);
}

// Records are written one by one: a rejected one does not undo those before it, and the listener
// runs for each record that changes something.
TApplyReport DeviceData::apply_setting_records(const QByteArray &records)
{
    TApplyReport report;
    for_each_setting_record(records, &report.truncated,
                            [&](quint16 id, quint16 sub, const QByteArray &data) {
        const TSettingSpan span = find_setting(id, sub);
        if (!span.found()) {
            report.log << QString::asprintf("Setting id=%d, subid=%d not found\n", id, sub);
        } else if (span.size != data.size()) {
            report.log << QString::asprintf("Error setting %d recv size: %d, while real_size is: %d\n",
                                            id, int(data.size()), span.size);
        } else {
            write_setting(span, data);
            ++report.applied;
            return;
        }
        ++report.rejected;
        qCDebug(lcModel).noquote() << report.log.constLast().trimmed();
    });
    return report;
}

QList<QPair<quint16, quint16>> DeviceData::missing_setting_records(const QByteArray &records) const
{
    // Packs both numbers into one key: id 2, sub-id 1 gives 2 * 65536 + 1 = 131073.
    const auto key = [](quint16 id, quint16 sub) { return quint32(id) << 16 | sub; };
    QList<QPair<quint16, quint16>> needed;
    QHash<quint32, int> sizes;
    each_used_setting([&](const TSettingAt &at) {
        needed << qMakePair(at.id, at.sub);
        sizes.insert(key(at.id, at.sub), at.span.size);
    });
    QSet<quint32> arrived;
    for_each_setting_record(records, nullptr, [&](quint16 id, quint16 sub, const QByteArray &data) {
        const auto it = sizes.constFind(key(id, sub));
        // A record with the wrong size counts as missing, just as apply_setting_records() would
        // reject it.
        if (it != sizes.constEnd() && it.value() == data.size())
            arrived.insert(key(id, sub));
    });
    QList<QPair<quint16, quint16>> missing;
    // Walking the list instead of the hash keeps the result in catalogue order.
    for (const auto &n : needed)
        if (!arrived.contains(key(n.first, n.second)))
            missing << n;
    return missing;
}
