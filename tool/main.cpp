// pexo-tool: the configurator's command-line companion for service engineers and
// production lines.
#include "commands.h"
#include "pexo_config.h"
#include "utf8_console.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Runs one of a fixed set of commands, chosen by the first argument, and returns its status as the
// exit status of the process. main prepares the console and the Qt application, answers help and
// version requests itself, then looks the name up in kCommands and hands the remaining arguments
// to the matching run function. The usage text is built from the same table, so a command added
// there is both found and listed.
struct Command {
    const char *name;
    int (*run)(const QStringList &args);
    const char *summary;
};

// usage pads a name to ten columns, so one of ten or more letters would run into its summary;
// "provision", with nine, leaves one space.
const Command kCommands[] = {
    {"psf", run_psf_command, "settings files: new, verify, dump, diff; settings by name: get, set, export, import"},
    {"schema", run_schema_command, "every setting by name: record, what it takes, unit, texts"},
    {"qr", run_qr_command, "QR Code symbol of a text or file: PNG, SVG or text"},
    {"device", run_device_command, "operations on a tracker over USB or the relay"},
    {"devices", run_devices_command, "the relay server's devices"},
    {"canfw", run_canfw_command, "CAN co-processor firmware from the CAN-LOG update service"},
    {"label", run_label_command, "a device's front label: PNG, PDF or a page on a printer"},
    {"fleet", run_fleet_command, "one action on many trackers behind a relay server, with a journal"},
    {"provision", run_provision_command, "the production line: firmware, settings, label and a journal row a unit"},
    {"journal", run_journal_command, "what fleet jobs and the production line did: list, show, export --csv"},
};

int usage(int status)
{
    // Help that was asked for goes to standard output; after a mistake (status 2) it goes to
    // standard error, out of the way of piped output.
    QTextStream out(status == 0 ? stdout : stderr);
    out << "usage: pexo-tool COMMAND [ARGS...]\n       pexo-tool --version\n\ncommands:\n";
    for (const Command &c : kCommands)
        out << "  " << QString::fromLatin1(c.name).leftJustified(10) << c.summary << '\n';
    out << "\n'pexo-tool COMMAND --help' describes a command.\n";
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    use_utf8_console();
    // Labels are drawn with fonts and printed, which takes the GUI application;
    // no window is ever shown, so no display is needed either.
    const bool gui = argc > 1 && std::strcmp(argv[1], "label") == 0;
#ifndef Q_OS_WIN
    // Qt reads this variable while QApplication is constructed, so it must be set before that; a
    // value already in the environment is kept.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    std::unique_ptr<QCoreApplication> app(gui ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("pexo-tool"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(2);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return usage(0);
    if (name == QLatin1String("--version")) {
        QTextStream(stdout) << "pexo-tool " << pexo_config::version << '\n';
        return 0;
    }
    for (const Command &c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    QTextStream(stderr) << "pexo-tool: unknown command '" << name << "'\n";
    return usage(2);
}
