/*
 * Turns a subcommand's arguments into a filled QCommandLineParser and its option texts into
 * checked numbers. The subcommand adds its own and the shared options, then calls parse(), which
 * adds the help option and either returns true or has already printed what is to be said and set
 * the exit status. The value readers come after that: they print nothing and hand back an error
 * text, which the caller can give to usage_error(). No state passes between the calls except the
 * parser itself.
 */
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
    // The default "ru" is what language() reads when the option is not given; without it an absent
    // --lang would be refused as an empty value.
    return QCommandLineOption(QStringLiteral("lang"), QStringLiteral("The language of messages and names: ru or en."),
                              QStringLiteral("ru|en"), QStringLiteral("ru"));
}

QCommandLineOption type_option()
{
    // The codes are written out here and again in the message of device_type(), while
    // is_known_device_type() decides; a new type has to be added to both texts.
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
    // One line, for scripts that read the first.
    QTextStream err(stderr);
    err << "pexo-tool " << command << ": " << message << " (see 'pexo-tool " << command << " --help')\n";
    return kExitUsage;
}

namespace {

// The parser's complaint in the words of every other message of ours.
QString parse_error(const QCommandLineParser &parser)
{
    // The parser reports unknown names without their dashes: "x" is shown as "-x" and "foo" as
    // "--foo".
    auto dashed = [](const QString &name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option '%1'").arg(dashed(unknown.first()));
    const QString text = parser.errorText();
    // This matches Qt's English wording: "Missing value after '--port'." becomes "--port needs a
    // value". A text that begins otherwise is passed on as Qt gives it.
    static const QString missing = QStringLiteral("Missing value after '");
    if (text.startsWith(missing)) {
        const QString option = text.mid(missing.size()).section(QLatin1Char('\''), 0, 0);
        return QStringLiteral("%1 needs a value").arg(option);
    }
    return text;
}

} // namespace

bool parse(QCommandLineParser &parser, const QString &command, const QString &synopsis, const QString &description,
           const QStringList &args, int *status)
{
    parser.setApplicationDescription(description);
    // A single dash before a word is read as a long option, so "-json" means --json and not four
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This help."));
    parser.addOption(help);
    if (!synopsis.isEmpty())
        parser.addPositionalArgument(QStringLiteral("ARGS"), QString(), synopsis);
    // The parser takes the first list element for the program's name and skips it; without this
    // element the first real argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("pexo-tool ") + command} + args)) {
        *status = usage_error(command, parse_error(parser));
        return false;
    }
    // Nothing at all where arguments are needed: how to call it, as an error.
    const bool nothing = args.isEmpty() && !synopsis.isEmpty();
    if (parser.isSet(help) || nothing) {
        QTextStream out(nothing ? stderr : stdout);
        // Qt's own help names the program by its path; ours by the command.
        QString text = parser.helpText();
        // Only the first line of Qt's help, the one with the path, is replaced; the text from the
        // first line break on is kept.
        const int first_line = text.indexOf(QLatin1Char('\n'));
        text = QStringLiteral("usage: pexo-tool %1 [options] %2").arg(command, synopsis) + text.mid(first_line);
        if (nothing)
            out << "pexo-tool " << command << ": no arguments given\n";
        out << text;
        *status = nothing ? kExitUsage : 0;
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

// *value is written only on success, so the caller's default survives both an absent option and a
// refused one.
bool number(const QCommandLineParser &parser, const QString &name, int low, int high, int *value, QString *error)
{
    if (!parser.isSet(name))
        return true;
    const QString v = parser.value(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok || n < low || n > high) {
        *error = QStringLiteral("--%1 takes %2..%3, not '%4'").arg(name).arg(low).arg(high).arg(v);
        return false;
    }
    *value = n;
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
