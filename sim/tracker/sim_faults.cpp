/*
 * Translates between fault names and fault values, for the tracker and for the relay. Two tables
 * pair each name with its enum value, and the public functions are thin wrappers that run the
 * shared templates over one table or the other. The relay and the tracker share some names, such
 * as "delay", so the caller must choose the right function.
 */
#include "sim_faults.h"

namespace {

template <typename Fault> struct Named {
    const char *name;
    Fault fault;
};

// A new SimFault needs a row here, or it can be neither listed nor found by name.
const Named<SimFault> kTrackerNames[] = {
    {"delay", SimFault::Delay},
    {"silence", SimFault::Silence},
    {"wrong-crc", SimFault::WrongCrc},
    {"fragments", SimFault::Fragments},
    {"wrong-transaction", SimFault::WrongTransaction},
    {"wrong-size", SimFault::WrongSize},
    {"error-result", SimFault::ErrorResult},
    {"busy", SimFault::Busy},
    {"disconnect-mid-file", SimFault::DisconnectMidFile},
    {"pacing", SimFault::Pacing},
    {"wrong-crc-param", SimFault::WrongCrcParam},
    {"partial-reads", SimFault::PartialReads},
    {"wrong-piece-size", SimFault::WrongPieceSize},
    {"alter-upload", SimFault::UploadAltersByte},
};

const Named<SimRelayFault> kRelayNames[] = {
    {"delay", SimRelayFault::Delay},
    {"silence", SimRelayFault::Silence},
    {"wrong-crc", SimRelayFault::WrongCrc},
    {"fragments", SimRelayFault::Fragments},
    {"wrong-count", SimRelayFault::WrongCount},
    {"refuse", SimRelayFault::Refuse},
    {"busy", SimRelayFault::Busy},
    {"drop-mid-file", SimRelayFault::DropMidFile},
    {"ping-storm", SimRelayFault::PingStorm},
    {"drop-after-type", SimRelayFault::DropAfterType},
};

// Taking the array by reference lets the compiler supply N, so a table can grow without a count to
// maintain. Names come out in table order.
template <typename Fault, size_t N> QStringList names_of(const Named<Fault> (&table)[N])
{
    QStringList names;
    for (const Named<Fault> &n : table)
        names << QLatin1String(n.name);
    return names;
}

// The match is exact, including case. On an unknown name *fault keeps its old value, so callers
// must look at the result.
template <typename Fault, size_t N> bool find(const Named<Fault> (&table)[N], const QString &name, Fault *fault)
{
    for (const Named<Fault> &n : table) {
        if (name == QLatin1String(n.name)) {
            *fault = n.fault;
            return true;
        }
    }
    return false;
}

} // namespace

QStringList sim_fault_names()
{
    return names_of(kTrackerNames);
}

bool sim_fault_from_name(const QString &name, SimFault *fault)
{
    return find(kTrackerNames, name, fault);
}

QStringList sim_relay_fault_names()
{
    return names_of(kRelayNames);
}

bool sim_relay_fault_from_name(const QString &name, SimRelayFault *fault)
{
    return find(kRelayNames, name, fault);
}
