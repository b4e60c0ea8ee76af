// pexo-sim: a relay server with simulated trackers on 127.0.0.1 (and a tracker
// on a pseudo-terminal with --pty), so that the configurator can be used
// without hardware. Runs until interrupted.
#include "sim_pty_port.h"
#include "sim_relay_server.h"
#include "sim_tracker.h"
#include "update_service_sim.h"
#include "utf8_console.h"

#include "device_caps.h"
#include "pexo_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Ctrl-C, Ctrl-Break or the console closing: the event loop is asked to stop
// (the handler runs in a thread of its own).
BOOL WINAPI on_console_event(DWORD)
{
    // The queued call is posted to the application object, so quit() runs in the main thread:
    // exec() returns there and main goes on to its closing lines.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
    // TRUE claims the event. For Ctrl-C and Ctrl-Break the system's default handler, which would
    // end the process on the spot, is then not reached.
    return TRUE;
}
#else
// Global because a signal handler is given nothing but the signal number. The handler writes to
// [1] and the event loop reads from [0]. Both are -1 until main makes the pair, which it does
// before it installs the handler.
int g_signal_pipe[2] = {-1, -1};

// Which signal came, as one byte for the event loop: 'q' stop, 'd' the relay
// goes down, 'u' it comes back.
void on_signal(int sig)
{
    // SIGUSR1 and SIGUSR2 are told apart; the other two signals main installs this for, SIGINT and
    // SIGTERM, both become 'q'.
    const char c = sig == SIGUSR1 ? 'd' : sig == SIGUSR2 ? 'u' : 'q';
    // write() is among the few calls allowed in a signal handler. Allocating, locking or calling
    // into Qt here could deadlock on whatever the signal interrupted, so the real work waits for
    // the notifier in main.
    const ssize_t ignored = ::write(g_signal_pipe[1], &c, 1);
    (void)ignored;
}
#endif

// One buffered stream shared by main and the callbacks, so that their lines come out in the order
// they were written. Text stays in the buffer until flush() or Qt::endl, so code that runs from
// the event loop has to flush before a reader can see its lines.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// What reached each tracker, as a JSON object keyed by IMEI, replaced whole
// (a file beside it, then a rename) whenever a count changes, so that whoever
// reads it at any moment finds a whole file, even while we are being killed.
// QSaveFile replaces it on Windows too (a plain rename there keeps the old
// file); Windows refuses while someone reads it, so a failed write is tried
// again shortly and the last counts always land.
class CountsFile
{
public:
    // Takes a snapshot of the trackers without writing anything. The order of `trackers` fixes the
    // index that update() expects, so callers must number the trackers by this same vector.
    CountsFile(const QString &path, const std::vector<SimTracker *> &trackers) : path_(path)
    {
        for (SimTracker *t : trackers) {
            imeis_.push_back(t->imei());
            seen_.push_back(t->stats());
            entries_.push_back(entry(t->imei(), seen_.back()));
        }
        // One shot per failure: write_or_retry() starts the timer again itself if the next attempt
        // fails too.
        retry_.setSingleShot(true);
        retry_.setInterval(20);
        // The lambda holds `this`, so the object must stay at one address while it lives; main
        // keeps it behind a unique_ptr. The connection ends with retry_, which is a member, so it
        // cannot fire after the object is gone.
        QObject::connect(&retry_, &QTimer::timeout, [this] { write_or_retry(); });
    }

    // The tracker at `index` has these stats now: written out when what the
    // file shows of them changed.
    void update(size_t index, const SimTrackerStats &now)
    {
        // A reference into seen_, not a copy: once seen_[index] is assigned below, it shows the
        // new stats and is no use for comparing.
        const SimTrackerStats &was = seen_[index];
        // These are the seven numbers entry() prints. A field added there must be compared here as
        // well, or a change in it alone would not reach the file.
        if (now.settings_applied == was.settings_applied && now.firmware_accepted == was.firmware_accepted
            && now.canpro_accepted == was.canpro_accepted && now.commands == was.commands
            && now.last_command == was.last_command && now.connections == was.connections
            && now.base_downloads == was.base_downloads)
            return;
        seen_[index] = now;
        // Just this tracker's text is made anew; write() joins it with the kept texts of the
        // others.
        entries_[index] = entry(imeis_[index], now);
        write_or_retry();
    }

    // Writes the kept entries, one to a line, with a comma after each but the last: two trackers
    // give "{", the first entry and a comma, the second entry, "}". False if opening, writing or
    // committing fails; without a commit QSaveFile leaves the previous file as it was.
    bool write()
    {
        QByteArray text = "{\n";
        for (size_t i = 0; i < entries_.size(); ++i)
            text += entries_[i] + (i + 1 < entries_.size() ? ",\n" : "\n");
        text += "}\n";
        QSaveFile f(path_);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
    }

private:
    // Tries at once and, on failure, again after 20 ms until it succeeds. A retry writes entries_
    // as they are by then, so changes that came meanwhile go out together and none needs a queue.
    void write_or_retry()
    {
        if (write()) {
            // An update may succeed while a retry is still pending; that retry would only write
            // the same text again.
            retry_.stop();
            failed_ = 0;
            return;
        }
        // Said once it is more than a reader in the way (about a second).
        if (++failed_ == 50)
            QTextStream(stderr) << "pexo-sim: cannot write the counts to " << path_ << "\n";
        retry_.start();
    }

    // IMEIs are digits (checked where they are made): no escaping needed.
    static QByteArray entry(const QByteArray &imei, const SimTrackerStats &s)
    {
        return "  \"" + imei + "\": {\"settings_applied\": " + QByteArray::number(s.settings_applied)
               + ", \"firmware_accepted\": " + QByteArray::number(s.firmware_accepted)
               + ", \"canpro_accepted\": " + QByteArray::number(s.canpro_accepted)
               + ", \"commands\": " + QByteArray::number(s.commands)
               + ", \"last_command\": " + QByteArray::number(s.last_command)
               + ", \"connections\": " + QByteArray::number(s.connections)
               + ", \"base_downloads\": " + QByteArray::number(s.base_downloads) + "}";
    }

    QString path_;
    // These three vectors run in parallel, one element per tracker in the constructor's order: the
    // key, the stats last written out or waiting to be, and the JSON text made from them.
    std::vector<QByteArray> imeis_;
    std::vector<SimTrackerStats> seen_;
    std::vector<QByteArray> entries_;
    int failed_ = 0;  // writes failed in a row
    QTimer retry_;
};

} // namespace

int main(int argc, char *argv[])
{
    use_utf8_console();
    QCoreApplication app(argc, argv);
    // The name and version are what --version prints, so they are set before the parser runs.
    QCoreApplication::setApplicationName(QStringLiteral("pexo-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(pexo_config::version));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Pexo trackers behind a relay server (and on a pseudo-terminal)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption relay_opt(QStringLiteral("relay"), QStringLiteral("Listen on HOST:PORT."),
                                       QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:25501"));
    const QCommandLineOption pty_opt(QStringLiteral("pty"), QStringLiteral("Also a tracker on a pseudo-terminal."));
    const QCommandLineOption pty_link_opt(QStringLiteral("pty-link"),
                                          QStringLiteral("The pty tracker's port also at PATH, a symbolic link that "
                                                         "goes while the tracker restarts after a firmware upload "
                                                         "and when it stops, as a USB port does."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption pty_imei_opt(QStringLiteral("pty-imei"),
                                          QStringLiteral("The pty tracker's IMEI (15 digits)."), QStringLiteral("IMEI"));
    const QCommandLineOption pty_firmware_opt(QStringLiteral("pty-firmware"),
                                              QStringLiteral("The main firmware's version the pty tracker reports, "
                                                             "any Latin-1 text (control characters too; as long as "
                                                             "the field holds) until a firmware upload replaces it."),
                                              QStringLiteral("TEXT"));
    const QCommandLineOption type_opt(QStringLiteral("type"),
                                      QStringLiteral("One tracker of this device type, listed by the relay with "
                                                     "DESCRIPTION if given (repeatable)."),
                                      QStringLiteral("CODE[:DESCRIPTION]"));
    const QCommandLineOption pin_opt(QStringLiteral("pin"), QStringLiteral("The PIN the trackers expect."),
                                     QStringLiteral("PIN"));
    // The names come from the same list that the error for an unknown fault prints, so the help
    // and the error cannot disagree.
    const QCommandLineOption fault_opt(QStringLiteral("fault"),
                                       QStringLiteral("The trackers misbehave (repeatable): %1.")
                                           .arg(sim_fault_names().join(QStringLiteral(", "))),
                                       QStringLiteral("NAME"));
    const QCommandLineOption fault_delay_opt(QStringLiteral("fault-delay"),
                                             QStringLiteral("How late the delay fault's replies come, 1 to 10000 "
                                                            "milliseconds (default 300)."),
                                             QStringLiteral("MS"));
    const QCommandLineOption relay_fault_opt(QStringLiteral("relay-fault"),
                                             QStringLiteral("The relay server misbehaves (repeatable): %1.")
                                                 .arg(sim_relay_fault_names().join(QStringLiteral(", "))),
                                             QStringLiteral("NAME"));
    const QCommandLineOption ping_opt(QStringLiteral("ping-interval"),
                                      QStringLiteral("Ping clients every MS milliseconds (0: never)."),
                                      QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption service_opt(QStringLiteral("update-service"),
                                         QStringLiteral("Also a CAN-LOG update service on 127.0.0.1:PORT "
                                                        "(login \"installer\", password \"secret\")."),
                                         QStringLiteral("PORT"));
    const QCommandLineOption trackers_opt(QStringLiteral("trackers"),
                                          QStringLiteral("A fleet: N trackers of the device type (36 unless given), "
                                                         "each with an IMEI and a description of its own "
                                                         "(repeatable, beside --type)."),
                                          QStringLiteral("N[:CODE]"));
    const QCommandLineOption latency_opt(QStringLiteral("latency"),
                                         QStringLiteral("Every relay packet takes MS milliseconds to cross, either "
                                                        "way, as over an internet link."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption share_opt(QStringLiteral("fault-share"),
                                       QStringLiteral("The --fault faults hit only this share of the trackers, "
                                                      "0..1, the same ones every run (default 1: all)."),
                                       QStringLiteral("P"), QStringLiteral("1"));
    const QCommandLineOption named_opt(QStringLiteral("named-ids"),
                                       QStringLiteral("The relay lists the --trackers fleet as \"unit-0001\", "
                                                      "\"unit-0002\", ... rather than by their IMEIs."));
    const QCommandLineOption misroute_opt(QStringLiteral("misroute"),
                                          QStringLiteral("The relay lists FROM as itself but connects a client "
                                                         "that asks for it to the tracker listed as TO "
                                                         "(repeatable)."),
                                          QStringLiteral("FROM=TO"));
    const QCommandLineOption duplicate_opt(QStringLiteral("duplicate"),
                                           QStringLiteral("The relay's device list carries ID's entry once more "
                                                          "(repeatable)."),
                                           QStringLiteral("ID"));
    const QCommandLineOption counts_opt(QStringLiteral("counts"),
                                        QStringLiteral("Keep in FILE, a JSON object by IMEI, what reached each "
                                                       "tracker: settings applied, firmware and CAN images "
                                                       "accepted, commands, the last command, relay connections, "
                                                       "settings (BASE) downloads begun. "
                                                       "Replaced whole whenever a count changes."),
                                        QStringLiteral("FILE"));
    // An option missing from this list would be rejected as unknown on the command line, even
    // though its object exists above.
    parser.addOptions({relay_opt, pty_opt, pty_link_opt, pty_imei_opt, pty_firmware_opt, type_opt, trackers_opt,
                       pin_opt, fault_opt, fault_delay_opt, share_opt, relay_fault_opt, ping_opt, latency_opt, service_opt, named_opt, misroute_opt,
                       duplicate_opt, counts_opt});
    // Ends the program itself for --help, --version and options it does not know. What the values
    // mean is checked below, by hand.
    parser.process(app);

    QTextStream err(stderr);
    const QString relay = parser.value(relay_opt);
    // The last colon splits host from port, so an address with colons of its own stays whole:
    // "::1:25501" gives "::1" and 25501. Without a colon, or with nothing before it, port_ok stays
    // false and the host is null, and both are refused below.
    const int colon = relay.lastIndexOf(QLatin1Char(':'));
    bool port_ok = false;
    const uint port = colon > 0 ? relay.mid(colon + 1).toUInt(&port_ok) : 0;
    const QHostAddress host(colon > 0 ? relay.left(colon) : QString());
    if (!port_ok || port > 65535 || host.isNull()) {
        err << "pexo-sim: --relay wants HOST:PORT with a numeric address, not \"" << relay << "\"\n";
        // Status 2 stands for a command line that is refused.
        return 2;
    }

    // Four parallel lists, one element per relay tracker. Whatever adds to one must add to all
    // four at the same place, because the loop that makes the trackers reads them by a common
    // index.
    QList<int> types;
    QList<QByteArray> descriptions;  // empty: "Pexo type N (simulated)"
    QList<QByteArray> imeis;         // empty: from the tracker's place in the list
    QList<QByteArray> ids;           // as listed by the relay; empty: the IMEI
    const bool named = parser.isSet(named_opt);
    QStringList wanted = parser.values(type_opt);
    // A fleet: its trackers after those of --type, numbered apart from them.
    int fleet_size = 0;
    for (const QString &t : parser.values(trackers_opt)) {
        const int colon = t.indexOf(QLatin1Char(':'));
        // With no colon the type counts as good from the start and the default is used. left(-1)
        // then returns the whole text, so "5" and "5:36" both give n = 5.
        bool ok = false, type_ok = colon < 0;
        const int n = t.left(colon).toInt(&ok);
        const int code = colon < 0 ? int(kDefaultDeviceType) : t.mid(colon + 1).toInt(&type_ok);
        // The relay's list of them must fit one packet (57 bytes a tracker, 64 KiB).
        if (!ok || n < 1 || n > 1000 || !type_ok || !is_known_device_type(code) || fleet_size + n > 1000) {
            err << "pexo-sim: --trackers wants N[:CODE], N from 1 to 1000 in all and a known type, not \"" << t
                << "\"\n";
            return 2;
        }
        // fleet_size goes on counting over repeated options: after one of 2 trackers, the next of
        // 3 makes units 3 to 5. Numbers, IMEIs and names therefore never repeat within the fleet.
        for (int k = 0; k < n; ++k, ++fleet_size) {
            types << code;
            descriptions << QByteArray("Fleet unit ") + QByteArray::number(fleet_size + 1) + ", type "
                                + QByteArray::number(code);
            // Six digits and nine padded ones make the 15 of an IMEI: unit 12 gets
            // 869312000000012. The IMEIs made up for --type trackers begin with 869311, so the two
            // kinds cannot meet.
            imeis << QByteArray("869312") + QByteArray::number(fleet_size + 1).rightJustified(9, '0');
            // Unit 12 is listed as "unit-0012" with --named-ids. An empty entry is replaced by the
            // IMEI when the tracker is made.
            ids << (named ? QByteArray("unit-") + QByteArray::number(fleet_size + 1).rightJustified(4, '0')
                          : QByteArray());
        }
    }
    bool latency_ok = false, share_ok = false;
    const int latency = parser.value(latency_opt).toInt(&latency_ok);
    const double share = parser.value(share_opt).toDouble(&share_ok);
    if (!latency_ok || latency < 0 || latency > 60000) {
        err << "pexo-sim: --latency wants milliseconds, 0 to 60000\n";
        return 2;
    }
    if (!share_ok || share < 0 || share > 1) {
        err << "pexo-sim: --fault-share wants a share from 0 to 1\n";
        return 2;
    }
    // By default also a tracker described in Russian, which the relay sends in UTF-8.
    if (wanted.isEmpty() && fleet_size == 0)
        wanted << QString::number(kDefaultDeviceType)
               << QString::number(kDefaultDeviceType) + QStringLiteral(":Камаз №5");
    for (const QString &t : qAsConst(wanted)) {
        // The first colon ends the code, so a description may contain colons itself. One left
        // empty after the colon is treated as not given and gets the default text later.
        const int colon = t.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int code = t.left(colon).toInt(&ok);
        if (!ok || !is_known_device_type(code)) {
            err << "pexo-sim: unknown device type \"" << t.left(colon) << "\"\n";
            return 2;
        }
        // Inserts before the fleet, which already fills the last fleet_size places. With a fleet
        // of 3 the first --type tracker goes to 3 - 3 = 0 and the next to 4 - 3 = 1, so the --type
        // trackers keep their own order ahead of the fleet.
        types.insert(types.size() - fleet_size, code);
        descriptions.insert(descriptions.size() - fleet_size, colon < 0 ? QByteArray() : t.mid(colon + 1).toUtf8());
        imeis.insert(imeis.size() - fleet_size, QByteArray());
        ids.insert(ids.size() - fleet_size, QByteArray());
    }
    // Refused rather than ignored: --type trackers are listed by IMEI either way, so the option
    // would do nothing.
    if (named && fleet_size == 0) {
        err << "pexo-sim: --named-ids is for a --trackers fleet\n";
        return 2;
    }

    SimFaults faults;
    for (const QString &name : parser.values(fault_opt)) {
        SimFault f;
        if (!sim_fault_from_name(name, &f)) {
            err << "pexo-sim: unknown fault \"" << name << "\"; known: "
                << sim_fault_names().join(QStringLiteral(", ")) << "\n";
            return 2;
        }
        faults.set(f);
    }
    // Read only when given, so that otherwise the delay SimFaults starts with stands.
    if (parser.isSet(fault_delay_opt)) {
        bool ok = false;
        faults.delay_ms = parser.value(fault_delay_opt).toInt(&ok);
        if (!ok || faults.delay_ms < 1 || faults.delay_ms > 10000) {
            err << "pexo-sim: --fault-delay wants milliseconds, 1 to 10000\n";
            return 2;
        }
    }
    SimRelayFaults relay_faults;
    for (const QString &name : parser.values(relay_fault_opt)) {
        SimRelayFault f;
        if (!sim_relay_fault_from_name(name, &f)) {
            err << "pexo-sim: unknown relay fault \"" << name << "\"; known: "
                << sim_relay_fault_names().join(QStringLiteral(", ")) << "\n";
            return 2;
        }
        relay_faults.set(f);
    }
    const QByteArray pin = parser.value(pin_opt).toUtf8();

    // Signals become bytes on a socket pair, read by the event loop; set up
    // before the banner, so that a signal sent once it is read is never lost.
#ifdef Q_OS_WIN
    // No SIGUSR1/SIGUSR2 here: the relay's crash and return are for the tests on Unix.
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action, which ends the process without the tidy stop at the end of main.
    const bool signals_ok = ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) == 0;
    if (signals_ok) {
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        std::signal(SIGUSR1, on_signal);
        std::signal(SIGUSR2, on_signal);
    }
#endif

    // Declared before the server, which is given plain pointers to the trackers: locals are
    // destroyed in reverse order, so the server goes first. The unique_ptrs keep each tracker at
    // its address while the vector grows.
    std::vector<std::unique_ptr<SimTracker>> trackers;
    SimRelayServer server;
    server.set_faults(relay_faults);
    server.set_ping_interval(parser.value(ping_opt).toInt());
    server.set_latency(latency);
    // The same trackers misbehave every run, so that a job run again meets them again.
    QRandomGenerator chance(20270103);
    int faulty = 0;
    for (int i = 0; i < types.size(); ++i) {
        SimTrackerOptions o;
        o.device_type = types[i];
        o.pin = pin;
        // Eleven fixed digits and four made from place and type: the first tracker, of type 36,
        // gets 1000 + 0 + 36 = 1036, and a second of that type 1000 + 7 + 36 = 1043. Different
        // places and types can add up to the same number, which is why --counts checks that the
        // IMEIs differ.
        o.imei = imeis[i].isEmpty() ? QByteArray("86931100000") + QByteArray::number(1000 + i * 7 + types[i]).right(4)
                                    : imeis[i];
        trackers.emplace_back(new SimTracker(o));
        // The draw is at least 0 and below 1, so a share of 1 hits every tracker and a share of 0
        // none.
        const bool hit = chance.generateDouble() < share;
        trackers.back()->set_faults(hit ? faults : SimFaults());
        faulty += hit && faults.bits ? 1 : 0;
        if (descriptions[i].isEmpty())
            descriptions[i] = QByteArray("Pexo type ") + QByteArray::number(types[i]) + " (simulated)";
        // Filled in for good, as the banner below prints ids and descriptions from these lists
        // too.
        if (ids[i].isEmpty())
            ids[i] = o.imei;
        server.add_tracker(trackers.back().get(), ids[i], descriptions[i], quint8(i));
    }
    // Kept back until the server listens, so that a start that fails prints no notes about a relay
    // that never ran.
    QStringList relay_notes;
    QSet<QString> routed;
    for (const QString &m : parser.values(misroute_opt)) {
        // TO is everything after the first '=', so it may contain that character while FROM may
        // not.
        const QString from = m.section(QLatin1Char('='), 0, 0), to = m.section(QLatin1Char('='), 1);
        // Identifiers are looked up as the relay lists them, so this has to come after the loop
        // that adds the trackers. With named ids that means "unit-0001" and not the IMEI.
        if (from.isEmpty() || from == to || routed.contains(from) || !server.misroute(from.toUtf8(), to.toUtf8())) {
            err << "pexo-sim: --misroute wants FROM=TO, two listed identifiers, each FROM once, not \"" << m
                << "\"\n";
            return 2;
        }
        routed << from;
        relay_notes << QStringLiteral("misroute: a connect to %1 reaches the tracker listed as %2").arg(from, to);
    }
    for (const QString &id : parser.values(duplicate_opt)) {
        if (!server.duplicate(id.toUtf8())) {
            err << "pexo-sim: --duplicate wants a listed identifier, and a list that fits one packet ("
                << SimRelayServer::max_listed() << " entries), not \"" << id << "\"\n";
            return 2;
        }
        relay_notes << QStringLiteral("listed once more: %1").arg(id);
    }
    // The limit on --trackers leaves out the --type trackers, so the whole list is measured once
    // everything has been added.
    if (server.listed() > SimRelayServer::max_listed()) {
        err << "pexo-sim: the device list holds at most " << SimRelayServer::max_listed() << " entries\n";
        return 2;
    }
    if (!server.listen(host, quint16(port))) {
        err << "pexo-sim: cannot listen on " << relay << "\n";
        // Status 1, unlike the 2 above: the command line could be read, but the address or port
        // could not be had.
        return 1;
    }
    out() << "relay server on " << host.toString() << ":" << server.port() << "\n";
    // The IMEI too where the relay lists a tracker under another identifier.
    for (size_t i = 0; i < trackers.size(); ++i)
        out() << "  tracker " << QString::fromUtf8(ids[int(i)]) << " type " << trackers[i]->device_type() << ": "
              << QString::fromUtf8(descriptions[int(i)])
              << (ids[int(i)] != trackers[i]->imei() ? " (IMEI " + trackers[i]->imei() + ")" : QByteArray())
              << (trackers[i]->faults().bits ? " [faults]" : "") << "\n";
    for (const QString &line : qAsConst(relay_notes))
        out() << line << "\n";

    // The tracker comes before the port that points to it, so that the port is destroyed first.
    std::unique_ptr<SimTracker> pty_tracker;
    std::unique_ptr<SimPtyPort> pty;
    const QString pty_link = parser.value(pty_link_opt);
    // The link follows the pty: there while the tracker is, gone while it is not.
    auto relink = [&] {
#ifndef Q_OS_WIN
        ::unlink(QFile::encodeName(pty_link).constData());
        if (pty && pty->isOpen() && ::symlink(QFile::encodeName(pty->path()).constData(),
                                               QFile::encodeName(pty_link).constData()) != 0)
            err << "pexo-sim: cannot link " << pty_link << " to " << pty->path() << "\n";
#endif
        // Also called from timers, long after start-up, when nothing else would soon empty err's
        // buffer.
        err.flush();
    };
#ifdef Q_OS_WIN
    if (parser.isSet(pty_opt)) {
        err << "pexo-sim: --pty needs a pseudo-terminal, which Windows does not have; the relay's trackers "
               "are there without it\n";
        return 2;
    }
#endif
    if (parser.isSet(pty_opt)) {
        SimTrackerOptions o;
        // The list is never empty here: with neither --type nor --trackers, two default entries
        // were added. The pty tracker takes the type of the first --type tracker, or of the
        // fleet's first if there is none.
        o.device_type = types.first();
        o.pin = pin;
        if (parser.isSet(pty_imei_opt)) {
            const QByteArray imei = parser.value(pty_imei_opt).toLatin1();
            // toLatin1() turns characters outside Latin-1 into '?', which fails the digit test.
            // The counts file relies on this check, since it writes IMEIs into JSON unescaped.
            if (imei.size() != 15 || !std::all_of(imei.cbegin(), imei.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
                err << "pexo-sim: --pty-imei wants 15 digits\n";
                return 2;
            }
            o.imei = imei;
        }
        o.firmware = parser.value(pty_firmware_opt).toLatin1();  // as the tracker keeps its texts
        pty_tracker.reset(new SimTracker(o));
        // This tracker takes the faults whatever --fault-share says, and it is left out of the "N
        // of M trackers" line, which speaks of the relay's trackers.
        pty_tracker->set_faults(faults);
        pty.reset(new SimPtyPort(pty_tracker.get()));
        if (!pty->open()) {
            err << "pexo-sim: cannot open a pseudo-terminal\n";
            return 1;
        }
        QObject::connect(pty.get(), &SimPtyPort::line_lost, [] {
            out() << "pty tracker dropped the line\n";
            out().flush();
        });
        out() << "pty tracker type " << pty_tracker->device_type() << " on " << pty->path() << "\n";
        if (!pty_link.isEmpty()) {
            relink();
            out() << "pty tracker also on " << pty_link << "\n";
        }
    } else if (parser.isSet(pty_link_opt) || parser.isSet(pty_imei_opt) || parser.isSet(pty_firmware_opt)) {
        err << "pexo-sim: --pty-link, --pty-imei and --pty-firmware are for --pty\n";
        return 2;
    }
    // Outside the `if`, so that a started service lives until main returns.
    Update_service_sim service;
    if (parser.isSet(service_opt)) {
        bool ok = false;
        const uint service_port = parser.value(service_opt).toUInt(&ok);
        if (!ok || service_port > 65535 || !service.start(quint16(service_port))) {
            err << "pexo-sim: cannot run the update service on port \"" << parser.value(service_opt) << "\"\n";
            return 1;
        }
        service.set_account("installer", "secret");
        out() << "CAN-LOG update service on 127.0.0.1:" << service.port()
              << " (login \"installer\", password \"secret\")\n";
    }
    if (faults.bits)
        out() << "tracker faults: " << parser.values(fault_opt).join(QStringLiteral(", ")) << " ("
              << faulty << " of " << trackers.size() << " trackers)\n";
    if (latency > 0)
        out() << "latency: " << latency << " ms each way\n";
    if (relay_faults.bits)
        out() << "relay faults: " << parser.values(relay_fault_opt).join(QStringLiteral(", ")) << "\n";
    out() << "PIN: " << (pin.isEmpty() ? "the build's default" : "as given with --pin") << "\n";

    // The relay's trackers in list order, then the pty tracker if there is one. The counts, their
    // observers and `seen` below all use positions in this vector, so nothing may be added to it
    // or moved later.
    std::vector<SimTracker *> all;
    for (const auto &t : trackers)
        all.push_back(t.get());
    if (pty_tracker)
        all.push_back(pty_tracker.get());
    std::unique_ptr<CountsFile> counts;
    if (parser.isSet(counts_opt)) {
        // The file is keyed by IMEI, so two trackers sharing one would give the same key twice.
        // The pty tracker is included, and its IMEI may be one the relay already has.
        QSet<QByteArray> distinct;
        for (SimTracker *t : all)
            distinct << t->imei();
        if (distinct.size() != int(all.size())) {
            err << "pexo-sim: --counts wants every tracker's IMEI to be its own\n";
            return 2;
        }
        counts.reset(new CountsFile(parser.value(counts_opt), all));
        // The first write is made directly, without retries: a path that cannot be written stops
        // the program here instead of failing again and again in the background.
        if (!counts->write()) {
            err << "pexo-sim: cannot write the counts to " << parser.value(counts_opt) << "\n";
            return 1;
        }
        // Before each answer leaves the tracker, so that a peer that heard it
        // finds it counted.
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->set_stats_observer([&counts, i](const SimTrackerStats &s) { counts->update(i, s); });
        out() << "counts in " << parser.value(counts_opt) << "\n";
    }
    // The flush sends out the whole banner. Whoever waits for this line finds the relay listening,
    // the signal handlers installed where the pair could be made, and the pty, the service and the
    // counts file in place if they were asked for.
    out() << "running; interrupt to stop" << Qt::endl;

    // What the trackers accepted, as it happens, so that a person (or a script)
    // sees an upload arrive and can compare what was delivered.
    std::vector<SimTrackerStats> seen(all.size());
    // Compares each tracker's counts with those of the last call and prints a line for each kind
    // that changed. Two uploads of a kind between calls give one line, about the later one. Runs
    // from the timer below and once more on the way out.
    auto report_uploads = [&] {
        for (size_t i = 0; i < all.size(); ++i) {
            const SimTrackerStats now = all[i]->stats();
            const QString who = QStringLiteral("tracker %1").arg(QString::fromLatin1(all[i]->imei()));
            if (now.settings_applied != seen[i].settings_applied)
                out() << who << ": settings applied, BASE sha1 "
                      << QCryptographicHash::hash(all[i]->base_file(), QCryptographicHash::Sha1).toHex() << "\n";
            if (now.firmware_accepted != seen[i].firmware_accepted) {
                out() << who << ": firmware accepted, " << now.last_firmware.size() << " bytes, sha1 "
                      << QCryptographicHash::hash(now.last_firmware, QCryptographicHash::Sha1).toHex() << "\n";
                // A tracker on USB restarts with its new firmware: its port goes
                // for a while, then comes back (at the link, which stays its name).
                if (all[i] == pty_tracker.get() && !pty_link.isEmpty())
                    QTimer::singleShot(300, [&] {
                        // Runs 300 ms after the upload was noticed; the port is then away for 1500
                        // ms. The lambdas hold references, so they may use main's own variables,
                        // which outlive the event loop, but not i, now or who, which are gone by
                        // then.
                        pty->close();
                        relink();
                        out() << "pty tracker restarting\n";
                        out().flush();
                        QTimer::singleShot(1500, [&] {
                            // The tracker is reset while the port is still closed, so a client
                            // that opens it again meets a tracker that has already restarted.
                            pty_tracker->reset_line();
                            if (pty->open())
                                out() << "pty tracker back on " << pty->path() << "\n";
                            // The reopened terminal may have another path, so the link is made
                            // again. If opening failed, this leaves the link absent.
                            relink();
                            out().flush();
                        });
                    });
            }
            if (now.canpro_accepted != seen[i].canpro_accepted)
                out() << who << ": CAN co-processor image accepted, " << now.last_canpro.size() << " bytes, sha1 "
                      << QCryptographicHash::hash(now.last_canpro, QCryptographicHash::Sha1).toHex() << "\n";
            // Last, because the comparisons above need the old counts.
            seen[i] = now;
        }
        out().flush();
    };
    QTimer upload_watch;
    QObject::connect(&upload_watch, &QTimer::timeout, report_uploads);
    upload_watch.start(50);

#ifndef Q_OS_WIN
    if (signals_ok) {
        auto *notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            // Takes one byte per activation. If several signals are waiting, the notifier fires
            // again for the rest, so each is handled in its turn. A failed read counts as a
            // request to stop.
            char c = 'q';
            if (::read(g_signal_pipe[0], &c, 1) != 1)
                c = 'q';
            if (c == 'd') {
                // A crash: clients are cut off without MSG_CLOSE, new ones refused.
                server.go_down();
                out() << "relay down" << Qt::endl;
            } else if (c == 'u') {
                // Down and up can follow each other as often as wanted. If the port cannot be had
                // again the program runs on, so a later SIGUSR2 may try once more.
                if (server.go_up())
                    out() << "relay up" << Qt::endl;
                else
                    err << "pexo-sim: cannot listen again on port " << server.port() << Qt::endl;
            } else {
                // Up to 50 ms may have passed since the timer last looked; an upload accepted in
                // that time is still reported before the relay closes its connections.
                report_uploads();
                server.close_all();
                app.quit();
            }
        });
    }
#endif
    const int rc = app.exec();
#ifndef Q_OS_WIN
    // Removed directly and not through relink(): the pty is still open here, so relink() would put
    // the link straight back.
    if (!pty_link.isEmpty())
        ::unlink(QFile::encodeName(pty_link).constData());
#endif
    out() << "stopped" << Qt::endl;
    return rc;
}
