// One way of reading every subcommand's arguments: a QCommandLineParser with
// the options the subcommands share, "--help" for each, and a usage error
// said once, in one form, with exit status 2.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace cli {

constexpr int kExitUsage = 2;

// The options the subcommands share.
QCommandLineOption json_option();     // --json: one JSON object on standard output
QCommandLineOption lang_option();     // --lang ru|en
QCommandLineOption type_option();     // --type CODE
QCommandLineOption verbose_option();  // --verbose
QCommandLineOption output_option();   // -o, --output FILE

// Parses `args` (without the program and command names) for `command`
// ("psf get"), described by `synopsis` (the arguments after the command) and
// `description`. False when the run ends here: --help printed (*status 0), or
// a usage error said on standard error (*status 2).
bool parse(QCommandLineParser &parser, const QString &command, const QString &synopsis, const QString &description,
           const QStringList &args, int *status);

// A usage error of `command`, said as parse() says them; returns 2.
int usage_error(const QString &command, const QString &message);

// --type's code, or `fallback` when it is not given; false with *error for an unknown code.
bool device_type(const QCommandLineParser &parser, int fallback, int *type, QString *error);
// An integer option's value in [low, high] when it is given (else *value is
// left); false with *error naming the range.
bool number(const QCommandLineParser &parser, const QString &name, int low, int high, int *value, QString *error);
// --lang as 0 (ru, the default) or 1 (en); false with *error for another.
bool language(const QCommandLineParser &parser, int *lang, QString *error);

} // namespace cli
