// The simulated tracker's core: the device side of the packet protocol as a
// pure mapping from request bytes to reply bytes. Transports (a pseudo-terminal,
// the relay server) carry the bytes and apply the timing faults.
#pragma once

#include "sim_faults.h"

#include "device_data.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

struct SimTrackerOptions {
    int device_type = kDefaultDeviceType;
    QByteArray pin;                 // empty: the build's default PIN
    QByteArray imei;                // empty: derived from the device type
    QByteArray firmware;            // the main firmware's version as read; empty: the usual one
};

struct SimReply {
    QByteArray bytes;               // one whole packet (or nothing)
    bool disconnect = false;        // the line goes away instead of answering
};

// What the tracker has been asked, for tests and for pexo-sim's output.
struct SimTrackerStats {
    int packets = 0;
    int bad_packets = 0;            // wrong CRC, dropped
    int pins_accepted = 0;
    int pins_rejected = 0;
    int requests = 0;
    int base_downloads = 0;         // "BASE" downloads begun (a fresh copy taken), not their pieces
    int commands = 0;
    int last_command = 0;
    int settings_applied = 0;       // SETTINGS uploads accepted
    int firmware_accepted = 0;
    int canpro_accepted = 0;
    int uploads_refused = 0;
    int connections = 0;            // relay connects that reached this tracker
    QByteArray last_firmware;
    QByteArray last_canpro;         // the last accepted "CANPRO" file, signature and header included
};

class SimTracker
{
public:
    explicit SimTracker(const SimTrackerOptions &options = SimTrackerOptions());
    ~SimTracker();

    // Bytes from the line: every whole packet is answered in order. A packet
    // with a wrong CRC is dropped, as the device would.
    QList<SimReply> feed(const QByteArray &bytes);
    SimReply handle_packet(const QByteArray &packet);
    // Forgets a half-received packet and the login (the line went away).
    void reset_line();
    // A relay connected a client to this tracker: counted, and the line starts afresh.
    void line_opened();

    void set_faults(const SimFaults &faults);
    SimFaults faults() const;
    SimTrackerStats stats() const;
    // Called with the stats after each packet handled and each line opened, in
    // the thread that feeds the tracker, before the reply is handed back: what
    // it records is current before the peer hears the answer. Set before use.
    void set_stats_observer(std::function<void(const SimTrackerStats &)> observer);

    // Milliseconds since start; tests may drive it by hand.
    void set_clock(std::function<qint64()> clock);

    quint8 device_type() const;
    QByteArray imei() const;
    QByteArray pin() const;
    // The main firmware's version as the tracker reports it (parameter 2);
    // an accepted "FIRMWARE" upload changes it to "sim-" and the first eight
    // hex digits of the image's SHA-1.
    QByteArray firmware_version() const;
    // The tracker's own settings store and state values.
    DeviceData &data();
    QByteArray log_file() const;
    // Replaces the "LOG" file (tests of transfers of chosen sizes).
    void set_log_file(const QByteArray &log);
    // The "BASE" file as it would be served now: the setting records alone.
    QByteArray base_file() const;
    // After the next good "CANPRO" upload, each read of the update percentage
    // reports the next of these values instead of climbing with the clock; after
    // the last one the update is complete. Empty: climb 20 % a second.
    void set_can_update_steps(const QVector<double> &steps);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
