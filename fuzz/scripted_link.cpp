/*
 * Plays the device's side of a link from a byte script. A write checks the request and starts a
 * new turn; a wait then takes one reply from the responder or, when there is none, from the
 * script, and readAll() hands it over once. Turns keep each request with its reply for later
 * inspection. The timeouts are ignored, so a silent device costs no real time.
 */
#include "scripted_link.h"

#include "fuzz_check.h"
#include "packet.h"

// The length goes low byte first, as next_reply() reads it: 300 bytes give 0x2C, 0x01. It has 16
// bits, so a record holds at most 65535 bytes.
QByteArray script_reply(ReplyMode mode, const QByteArray &bytes)
{
    QByteArray out;
    out.append(char(mode));
    out.append(char(bytes.size() & 0xFF));
    out.append(char((bytes.size() >> 8) & 0xFF));
    out.append(bytes);
    return out;
}

ScriptedLink::ScriptedLink(const QByteArray &script, bool end_gone, QObject *parent)
    : DeviceLink(parent), script_(script), end_gone_(end_gone)
{
}

EPexo_connect_to_dev_res ScriptedLink::findDevice(TDeviceToConnect)
{
    open_ = find_result_ == CONNECT_OK;
    pending_.clear();
    return find_result_;
}

uint64_t ScriptedLink::write(QByteArray &data, uint64_t size)
{
    if (!open_)
        return 0;
    // Whatever the engine puts on the line is one whole, well-formed packet.
    FUZZ_CHECK(size == uint64_t(data.size()));
    const FrameCheck check = check_frame(data);
    FUZZ_CHECK(check.status == FrameStatus::Complete);
    FUZZ_CHECK(check.total == data.size());
    // An unread reply to the previous request must not pass for the answer to this one.
    pending_.clear();
    Turn t;
    t.request = data;
    turns_ << t;
    return size;
}

bool ScriptedLink::next_reply(ReplyMode *mode, QByteArray *bytes)
{
    if (pos_ >= script_.size())
        return false;
    // Reading past the end gives 0, so a script cut inside a record's three leading bytes still
    // yields a last, empty reply.
    const auto at = [this](int i) { return i < script_.size() ? quint8(script_.at(i)) : 0; };
    *mode = ReplyMode(at(pos_) % 5);
    const int size = at(pos_ + 1) | at(pos_ + 2) << 8;
    pos_ = qMin<qsizetype>(script_.size(), pos_ + 3);
    const int take = qMin<qsizetype>(size, script_.size() - pos_);
    *bytes = script_.mid(pos_, take);
    pos_ += take;
    return true;
}

bool ScriptedLink::waitForReadyRead(uint32_t)
{
    if (!open_)
        return false;
    QByteArray bytes;
    ReplyMode mode = ReplyMode::Raw;
    if (responder_ && !turns_.isEmpty()) {
        bytes = responder_(turns_.last().request);
        // Null passes control to the script within this same wait; empty but not null is one
        // silent turn.
        if (bytes.isNull())
            responder_ = nullptr;
        else if (bytes.isEmpty())
            mode = ReplyMode::Silence;
    }
    if (!responder_) {
        if (!next_reply(&mode, &bytes))
            mode = end_gone_ ? ReplyMode::Gone : ReplyMode::Silence;
    }
    switch (mode) {
    case ReplyMode::Silence:
        return false;
    case ReplyMode::Gone:
        // As the relay's close message does: the peer is gone, the link says so.
        open_ = false;
        // The link is closed before the signal, so a directly called slot already finds writes
        // refused.
        emit device_lost();
        return false;
    case ReplyMode::Framed:
        bytes = build_packet(bytes.isEmpty() ? 0 : quint8(bytes.at(0)), bytes.mid(1));
        break;
    case ReplyMode::WithCrc: {
        const quint32 crc = crc32(bytes);
        for (int i = 0; i < 4; ++i)
            bytes.append(char(crc >> (8 * i)));
        break;
    }
    case ReplyMode::Raw:
        break;
    }
    // The serial link's promise: it waits for the whole packet its header
    // announces (a part of one is a time-out) and drops one with a bad CRC.
    const FrameCheck check = check_frame(bytes);
    // The script has already moved on, so a partial reply is lost and its turn stays unanswered.
    if (check.status == FrameStatus::Short || check.status == FrameStatus::Partial)
        return false;
    // After a bad CRC the wait still succeeds, but readAll() returns nothing.
    pending_ = check.status == FrameStatus::Complete ? bytes : QByteArray();
    if (!turns_.isEmpty()) {
        turns_.last().answered = true;
        turns_.last().reply = pending_;
    }
    return true;
}

QByteArray ScriptedLink::readAll()
{
    QByteArray out;
    out.swap(pending_);
    return out;
}

void ScriptedLink::close(bool)
{
    open_ = false;
    pending_.clear();
}

bool ScriptedLink::updateServerParameters(TServerAddress)
{
    return false;
}
