// pexo-tool: the configurator's command-line companion for service engineers and
// production lines.
#include "commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

struct Command {
    const char *name;
    int (*run)(const QStringList &args);
    const char *summary;
};

const Command kCommands[] = {
    {"psf", run_psf_command, "settings files: new, verify, dump, diff"},
    {"qr", run_qr_command, "QR Code symbol of a text or file: PNG, SVG or text"},
    {"device", run_device_command, "operations on a tracker over USB or the relay"},
    {"devices", run_devices_command, "the relay server's devices"},
    {"canfw", run_canfw_command, "CAN co-processor firmware from the CAN-LOG update service"},
};

int usage(int status)
{
    QTextStream out(status == 0 ? stdout : stderr);
    out << "usage: pexo-tool COMMAND [ARGS...]\n\ncommands:\n";
    for (const Command &c : kCommands)
        out << "  " << QString::fromLatin1(c.name).leftJustified(10) << c.summary << '\n';
    out << "\n'pexo-tool COMMAND --help' describes a command.\n";
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pexo-tool"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(2);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return usage(0);
    for (const Command &c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    QTextStream(stderr) << "pexo-tool: unknown command '" << name << "'\n";
    return usage(2);
}
