#include "cli.h"

#include "device_caps.h"

#include <QTextStream>

#include <cstdio>

namespace cli {

QCommandLineOption json_option()
{
    return QCommandLineOption(QStringLiteral("json"), QStringLiteral("One JSON object on standard output."));
}

QCommandLineOption lang_option()
{
    return QCommandLineOption(QStringLiteral("lang"), QStringLiteral("The language of messages and names: ru or en."),
                              QStringLiteral("ru|en"), QStringLiteral("ru"));
}

QCommandLineOption type_option()
{
    return QCommandLineOption(QStringLiteral("type"),
                              QStringLiteral("The device type: 36 37 38 39 40 41 42 45."), QStringLiteral("CODE"));
}

QCommandLineOption verbose_option()
{
    return QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("The link's and the engine's debug lines too."));
}

QCommandLineOption output_option()
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Write to FILE."),
                              QStringLiteral("FILE"));
}

int usage_error(const QString &command, const QString &message)
{
    QTextStream err(stderr);
    err << "pexo-tool " << command << ": " << message << "\n'pexo-tool " << command
        << " --help' describes its arguments.\n";
    return kExitUsage;
}

bool parse(QCommandLineParser &parser, const QString &command, const QString &synopsis, const QString &description,
           const QStringList &args, int *status)
{
    parser.setApplicationDescription(description);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This help."));
    parser.addOption(help);
    if (!synopsis.isEmpty())
        parser.addPositionalArgument(QStringLiteral("ARGS"), QString(), synopsis);
    if (!parser.parse(QStringList{QStringLiteral("pexo-tool ") + command} + args)) {
        *status = usage_error(command, parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        QTextStream out(stdout);
        // Qt's own help names the program by its path; ours by the command.
        QString text = parser.helpText();
        const int first_line = text.indexOf(QLatin1Char('\n'));
        text = QStringLiteral("Usage: pexo-tool %1 [options] %2").arg(command, synopsis) + text.mid(first_line);
        out << text;
        *status = 0;
        return false;
    }
    return true;
}

bool device_type(const QCommandLineParser &parser, int fallback, int *type, QString *error)
{
    *type = fallback;
    if (!parser.isSet(QStringLiteral("type")))
        return true;
    bool ok = false;
    const QString v = parser.value(QStringLiteral("type"));
    const int code = v.toInt(&ok);
    if (!ok || !is_known_device_type(code)) {
        *error = QStringLiteral("unknown device type '%1' (known: 36 37 38 39 40 41 42 45)").arg(v);
        return false;
    }
    *type = code;
    return true;
}

bool language(const QCommandLineParser &parser, int *lang, QString *error)
{
    const QString v = parser.value(QStringLiteral("lang"));
    if (v != QLatin1String("ru") && v != QLatin1String("en")) {
        *error = QStringLiteral("--lang takes ru or en");
        return false;
    }
    *lang = v == QLatin1String("en") ? 1 : 0;
    return true;
}

} // namespace cli
