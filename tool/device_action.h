// One action on one tracker, as "pexo-tool device" runs it: the fleet jobs and
// the production line run the very same code for each tracker they reach.
#pragma once

#include "journal.h"
#include "relay_messages.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace device_tool {

class Can_update_action;

// A job's account of an action as it goes: told each step before what follows
// it begins, on the action's own thread; any status but EXIT_OK ends the action
// there, with *why said as its failure.
using StepHook = std::function<int(UnitStep step, const UnitFacts &facts, QString *why)>;

struct Options {
    bool relay = false;
    QString port;  // empty: found by its USB identifiers
    TServerAddress server;
    QString device_id;
    QString pin;
    int lang = 0;
    bool verbose = false;  // the link's and the engine's debug lines too
    bool stats = false;    // the action's exchanges, bytes and time on standard error
    bool backup = true;    // settings-upload, set: the device's settings saved first
    bool verify = true;    // settings-upload, set: read back and compared after
    QStringList action;
    QStringList also_set;  // settings-upload: NAME=VALUE over the file's settings before it goes

    // For many trackers in one run:
    bool listed = false;        // `target` is the relay's entry: its list is not asked again
    TDeviceToConfigInfo target{};
    int expect_type = -1;       // another device type is skipped (kSkipped), untouched
    bool quiet = false;         // the engine's status texts are not said
    bool identify = false;      // IMEI and versions read first, reported as "imei" and "versions"
    QString expect_imei;        // identify: a tracker that answers with another is refused, untouched
    bool expect_from_row = false;  // expect_imei was recorded of this tracker before, not listed
    bool skip_when_held = false;   // set, settings-upload: nothing is sent to a tracker that holds it already
    StepHook on_step;
};

// The run's status when the tracker was left alone (another device type).
constexpr int kSkipped = 100;
// The job's account said no (StepHook): its journal cannot be written.
constexpr int kStopped = 101;
// Another tracker than the one meant answered: nothing was written to it.
constexpr int kWrongTracker = 102;

// The action's arguments checked before anything is connected.
bool check_device_action(const QStringList &action, QString *error);
// Connects, runs the action, disconnects; returns the exit status. What it
// says and reports goes to this thread's streams (see captured_output()).
// `can_update` runs instead of the action when given; it is only read, so
// that many threads can share one.
int run_on_device(const Options &o, const Can_update_action *can_update);
// What one tracker's run said, kept rather than printed: for the many trackers
// of a fleet job or a production line, each run on a thread of its own.
struct CapturedRun {
    int status = 1;
    QJsonObject report;  // as --json would print it, without its errors
    Message errors;      // on one line, for a journal's row
};
CapturedRun run_captured(const Options &o, const Can_update_action *can_update);

// "HOST:PORT" as a relay server's address.
bool parse_server(const QString &text, TServerAddress *server);

} // namespace device_tool
