// Misbehaviour a simulated peer can be told to show, one switch each. The
// tracker's faults spoil its replies; the relay's spoil the relay's own
// messages and its connection, so that each reaches the layer it tests.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

enum class SimFault : quint8 {
    Delay,             // every reply comes late
    Silence,           // no reply at all
    WrongCrc,          // replies carry a wrong CRC
    Fragments,         // every reply arrives in several pieces
    WrongTransaction,  // responses echo another transaction id
    WrongSize,         // responses and file pieces report a wrong size
    ErrorResult,       // responses, acknowledgements and file pieces report an error
    Busy,              // file pieces report "busy"
    DisconnectMidFile, // the line goes away in the middle of a file transfer
    Pacing,            // bytes leave at the 921600-baud wire rate
    WrongCrcParam,     // only the replies to reads of one parameter carry a wrong CRC
    PartialReads,      // reads of even parameter ids echo another transaction id
    WrongPieceSize,    // file pieces report a wrong size; responses stay right
    UploadAltersByte,  // an accepted settings upload is kept with one byte changed (track: seconds + 1)
};

// The tracker's faults, with the timing the delay and fragments use.
struct SimFaults {
    quint32 bits = 0;
    int delay_ms = 300;
    int fragment_count = 3;
    int fragment_gap_ms = 5;
    quint16 crc_param_id = 2;  // the parameter whose read replies WrongCrcParam spoils

    bool has(SimFault f) const { return bits & (1u << unsigned(f)); }
    void set(SimFault f, bool on = true)
    {
        if (on)
            bits |= 1u << unsigned(f);
        else
            bits &= ~(1u << unsigned(f));
    }
};

enum class SimRelayFault : quint8 {
    Delay,        // the list and connect results come late
    Silence,      // no list, no connect result (pings still go out)
    WrongCrc,     // the list and connect results carry a wrong CRC
    Fragments,    // the list and connect results arrive in several pieces
    WrongCount,   // the list announces one record more than it holds
    Refuse,       // every connect is answered "not connected"
    Busy,         // every connect is answered "busy"
    DropMidFile,  // the connection breaks, without MSG_CLOSE, in the middle of a file
    PingStorm,    // a ping every millisecond and one in front of every forwarded reply
    DropAfterType, // the connection breaks, without MSG_CLOSE, right after the reply to the
                   // first request (the device type read that follows the PIN)
};

// The relay server's faults, with the timing the delay and fragments use.
struct SimRelayFaults {
    quint32 bits = 0;
    int delay_ms = 300;
    int fragment_count = 3;
    int fragment_gap_ms = 5;

    bool has(SimRelayFault f) const { return bits & (1u << unsigned(f)); }
    void set(SimRelayFault f, bool on = true)
    {
        if (on)
            bits |= 1u << unsigned(f);
        else
            bits &= ~(1u << unsigned(f));
    }
    // The timing faults as the wire applies them to the relay's own messages.
    SimFaults wire_timing() const
    {
        SimFaults w;
        w.set(SimFault::Delay, has(SimRelayFault::Delay));
        w.set(SimFault::Fragments, has(SimRelayFault::Fragments));
        w.delay_ms = delay_ms;
        w.fragment_count = fragment_count;
        w.fragment_gap_ms = fragment_gap_ms;
        return w;
    }
};

QStringList sim_fault_names();
bool sim_fault_from_name(const QString &name, SimFault *fault);
QStringList sim_relay_fault_names();
bool sim_relay_fault_from_name(const QString &name, SimRelayFault *fault);
