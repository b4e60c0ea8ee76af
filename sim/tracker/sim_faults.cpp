#include "sim_faults.h"

namespace {

struct Named {
    const char *name;
    SimFault fault;
};

const Named kNames[] = {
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
    {"drop-mid-file", SimFault::DropMidFile},
    {"partial-reads", SimFault::PartialReads},
    {"wrong-piece-size", SimFault::WrongPieceSize},
};

} // namespace

QStringList sim_fault_names()
{
    QStringList names;
    for (const Named &n : kNames)
        names << QLatin1String(n.name);
    return names;
}

bool sim_fault_from_name(const QString &name, SimFault *fault)
{
    for (const Named &n : kNames) {
        if (name == QLatin1String(n.name)) {
            *fault = n.fault;
            return true;
        }
    }
    return false;
}
