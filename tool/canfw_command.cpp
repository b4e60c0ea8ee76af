// pexo-tool canfw: fetches the CAN co-processor firmware from the CAN-LOG
// update service for a bootloader record and writes the image to a file.
#include "commands.h"
#include "service_options.h"

#include "can_credentials.h"
#include "can_loader.h"
#include "whole_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QLoggingCategory>
#include <QSettings>
#include <QTextStream>

#include <cstring>

namespace {

const char kUsage[] =
    "usage: pexo-tool canfw --bootinfo HEX --login LOGIN [--password-stdin]\n"
    "                       [--service ADDRESS:PORT] [--host NAME] [--verbose] -o FILE\n"
    "  --bootinfo HEX        the co-processor's 36-byte bootloader record, 72 hex digits\n"
    "  --login LOGIN         the CAN-LOG service login\n"
    "  --password-stdin      read the password from the first line of standard input\n"
    "                        (otherwise the one remembered for LOGIN in the keychain)\n"
    "  --service ADDRESS:PORT  where to connect (default: the configured service)\n"
    "  --host NAME           the name sent in the Host line (default: the configured one)\n"
    "  --verbose             print the exchange's debug lines on standard error\n"
    "  -o FILE               where to write the image\n"
    "Exit status: 0 when the image was downloaded, 1 when the service refused, 2 on bad usage.\n";

// Status 2 is the default, for calls that cannot go ahead; a refusal by the service or a failed
// write passes 1. The local stream is flushed when it goes out of scope, before the caller
// returns.
int fail(const QString &message, int status = 2)
{
    QTextStream err(stderr);
    err << "pexo-tool canfw: " << message << '\n';
    return status;
}

// Takes "NAME VALUE" out of args; false with *error set when VALUE is missing.
bool take_value(QStringList &args, const QStringList &names, QString *value, QString *error)
{
    // Each spelling in names is looked up once. With "-o a --output b" both pairs are removed and
    // b wins, being later in the list; a second "-o" stays in args and is then refused as
    // unexpected.
    for (const QString &name : names) {
        const int at = args.indexOf(name);
        if (at < 0)
            continue;
        if (at + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(name);
            return false;
        }
        *value = args.at(at + 1);
        // After the first removal the value has moved into the option's place, so the same index
        // removes it.
        args.removeAt(at);
        args.removeAt(at);
    }
    return true;
}

// Removes every occurrence, so a repeated flag is not left over as an unexpected argument.
bool take_flag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}


} // namespace

int run_canfw_command(const QStringList &arguments)
{
    QStringList args = arguments;
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    QString bootinfo, login, service, host, output, error;
    if (!take_value(args, {QStringLiteral("--bootinfo")}, &bootinfo, &error)
        || !take_value(args, {QStringLiteral("--login")}, &login, &error)
        || !take_value(args, {QStringLiteral("--service")}, &service, &error)
        || !take_value(args, {QStringLiteral("--host")}, &host, &error)
        || !take_value(args, {QStringLiteral("-o"), QStringLiteral("--output")}, &output, &error))
        return fail(error);
    // The options with values were taken out first, so a value that happens to read "--verbose" is
    // not mistaken for the flag. Anything still left after the flags is refused.
    const bool password_stdin = take_flag(args, QStringLiteral("--password-stdin"));
    const bool verbose = take_flag(args, QStringLiteral("--verbose"));
    if (!args.isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'\n%2").arg(args.first(), QString::fromLatin1(kUsage)));
    if (bootinfo.isEmpty() || login.isEmpty() || output.isEmpty())
        return fail(QStringLiteral("--bootinfo, --login and -o are required\n%1").arg(QString::fromLatin1(kUsage)));

    // fromHex() skips characters that are not hexadecimal digits, so "zz" ahead of 72 good digits
    // would still give 36 bytes. The pattern is therefore matched against the text itself, not
    // judged from the decoded length.
    const QByteArray record = QByteArray::fromHex(bootinfo.toLatin1());
    static const QRegularExpression hex72(QStringLiteral("^[0-9A-Fa-f]{72}$"));
    if (!hex72.match(bootinfo).hasMatch() || record.size() != int(sizeof(TCan_boot_inf)))
        return fail(QStringLiteral("--bootinfo needs the 36-byte record as 72 hexadecimal digits"));
    TCan_boot_inf info;
    // 72 digits make 36 bytes, and the size test above makes sure that this is the structure's
    // size too. The bytes go in unconverted, so the order of the fields must be that of the
    // record.
    std::memcpy(&info, record.constData(), sizeof info);

    Can_service_config config = Can_service_config::defaults();
    if (!service.isEmpty() && !parse_service_address(service, &config.address, &config.port))
        return fail(QStringLiteral("--service needs ADDRESS:PORT, not '%1'").arg(service));
    if (!host.isEmpty()) {
        if (!is_host_name(host))
            return fail(QStringLiteral("--host needs a host name, not '%1'").arg(host));
        config.host_name = host.toLatin1();
    }

    QString password;
    if (password_stdin) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read standard input"));
        QByteArray line = in.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        password = QString::fromLocal8Bit(line);
        line.fill('\0');
    } else {
        QSettings settings;
        const std::unique_ptr<Secret_store> store = make_system_secret_store();
        if (!Can_credentials(&settings, store.get()).password(login, &password))
            return fail(QStringLiteral("no password remembered for '%1': give it with --password-stdin").arg(login));
    }

    // Set before the loader exists, so that the rule already holds when the exchange begins.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("pexo.canupdate.debug=false"));

    Can_loader loader(config);
    loader.set_login_data(login, password);
    password.fill(QChar(0));
    QByteArray image;
    const int result = loader.download_firmware(info, &image, false);
    const char *text = can_update_result_text(result);
    // There is no Session here, so the message stays in its source language, whereas
    // Can_update_action has the same text translated.
    const QString message = text ? QString::fromUtf8(text) : QStringLiteral("result %1").arg(result);
    // Leaves before the output is written, so a refused download does not touch a file already
    // there.
    if (result != CAN_UPD_OK)
        return fail(message, 1);

    QString why;
    if (!write_whole_file(output, image, &why))
        return fail(QStringLiteral("cannot write %1: %2").arg(output, why), 1);
    QTextStream(stdout) << message << '\n';
    return 0;
}
