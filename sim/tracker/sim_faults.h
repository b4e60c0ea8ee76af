// Misbehaviour a simulated peer can be told to show, one switch each.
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
    Busy,              // file pieces report "busy", the relay reports the device busy
    DisconnectMidFile, // the line goes away in the middle of a file transfer
    Pacing,            // bytes leave at the 921600-baud wire rate
    WrongCrcParam,     // only the replies to reads of one parameter carry a wrong CRC
    DropMidFile,       // the relay drops the TCP connection, without MSG_CLOSE, in the middle of a file
    PartialReads,      // reads of even parameter ids echo another transaction id
    WrongPieceSize,    // file pieces report a wrong size; responses stay right
};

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

QStringList sim_fault_names();
bool sim_fault_from_name(const QString &name, SimFault *fault);
