// pexo-tool canfw: fetches the CAN co-processor firmware from the CAN-LOG
// update service for a bootloader record and writes the image to a file.
#include "commands.h"
#include "cli.h"
#include "service_options.h"

#include "can_credentials.h"
#include "can_loader.h"
#include "whole_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QLoggingCategory>
#include <QSettings>
#include <QTextStream>
#include <QTranslator>

#include <cstring>

namespace {

// Status 1 also covers an image that was downloaded but could not be written to the output file.
const char kDescription[] =
    "Fetches the CAN co-processor firmware for a bootloader record from the CAN-LOG update\n"
    "service and writes the image. The password is the first line of standard input with\n"
    "--password-stdin, otherwise the one remembered for LOGIN in the keychain.\n"
    "Exit status: 0 when the image was downloaded, 1 when the service refused, 2 on bad usage.\n";

// Status 2 is the default because most callers report a bad argument or a missing password; a
// refusal by the service and a failed write pass 1.
int fail(const QString &message, int status = 2)
{
    QTextStream err(stderr);
    err << "pexo-tool canfw: " << message << '\n';
    return status;
}

} // namespace

// Checks the arguments first, then gets the password, and only then contacts the service, so a
// mistyped command line costs no request. The output file is touched only after CAN_UPD_OK, and
// the success message goes to standard output only once the image is written.
int run_canfw_command(const QStringList &args)
{
    QCommandLineParser p;
    p.addOption({QStringLiteral("bootinfo"),
                 QStringLiteral("The co-processor's 36-byte bootloader record, 72 hex digits."), QStringLiteral("HEX")});
    p.addOption({QStringLiteral("login"), QStringLiteral("The CAN-LOG service login."), QStringLiteral("LOGIN")});
    p.addOption({QStringLiteral("password-stdin"), QStringLiteral("The password is the first line of standard input.")});
    p.addOption({QStringLiteral("service"), QStringLiteral("Where to connect (default: the configured service)."),
                 QStringLiteral("ADDRESS:PORT")});
    p.addOption({QStringLiteral("host"), QStringLiteral("The name sent in the Host line (default: the configured one)."),
                 QStringLiteral("NAME")});
    p.addOption(cli::verbose_option());
    p.addOption(cli::output_option());
    int status = 0;
    if (!cli::parse(p, QStringLiteral("canfw"), QStringLiteral("--bootinfo HEX --login LOGIN -o FILE"),
                    QString::fromUtf8(kDescription), args, &status))
        return status;
    if (!p.positionalArguments().isEmpty())
        return cli::usage_error(QStringLiteral("canfw"),
                                QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    const QString bootinfo = p.value(QStringLiteral("bootinfo")), login = p.value(QStringLiteral("login")),
                  service = p.value(QStringLiteral("service")), host = p.value(QStringLiteral("host")),
                  output = p.value(QStringLiteral("output"));
    const bool password_stdin = p.isSet(QStringLiteral("password-stdin"));
    const bool verbose = p.isSet(QStringLiteral("verbose"));
    if (bootinfo.isEmpty() || login.isEmpty() || output.isEmpty())
        return cli::usage_error(QStringLiteral("canfw"), QStringLiteral("--bootinfo, --login and -o are required"));

    // fromHex() skips characters that are not hex digits, so the decoded size alone would let
    // stray characters through; the pattern tests the text itself. 72 digits make 36 bytes, which
    // must also be the size of TCan_boot_inf for the copy below to fill the structure exactly.
    const QByteArray record = QByteArray::fromHex(bootinfo.toLatin1());
    static const QRegularExpression hex72(QStringLiteral("^[0-9A-Fa-f]{72}$"));
    if (!hex72.match(bootinfo).hasMatch() || record.size() != int(sizeof(TCan_boot_inf)))
        return fail(QStringLiteral("--bootinfo needs the 36-byte record as 72 hexadecimal digits"));
    TCan_boot_inf info;
    std::memcpy(&info, record.constData(), sizeof info);

    // Starting from the configured values lets the two options work independently: --service alone
    // replaces address and port and leaves the Host name as configured, and --host alone does the
    // reverse.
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
        // At most 1024 bytes are read, the line end included. The loop takes off "\n" and "\r\n"
        // alike, so the same password piped from either kind of system gives the same string.
        QByteArray line = in.readLine(1024);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        password = QString::fromLocal8Bit(line);
        line.fill('\0');
    } else {
        // Can_credentials works through pointers to the settings and the store, so both are
        // declared here, where they outlive the temporary object that uses them.
        QSettings settings;
        const std::unique_ptr<Secret_store> store = make_system_secret_store();
        if (!Can_credentials(&settings, store.get()).password(login, &password))
            return fail(QStringLiteral("no password remembered for '%1': give it with --password-stdin").arg(login));
    }

    // Set before the loader is created, so that its debug lines are held back from the first
    // request on.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("pexo.canupdate.debug=false"));

    Can_loader loader(config);
    loader.set_login_data(login, password);
    password.fill(QChar(0));
    QByteArray image;
    const int result = loader.download_firmware(info, &image, false);
    // Said in English, as everything else canfw says.
    QTranslator english;
    // A result without a text gives null here, and the message then stays "result N".
    const char *text = can_update_result_text(result);
    QString message = QStringLiteral("result %1").arg(result);
    if (text) {
        // The translator is loaded but not installed, so the rest of the program is unaffected.
        // When the file does not load or has no entry for this text, translate() is not used or
        // gives an empty string, and the source text is shown instead.
        const QString translated = english.load(QStringLiteral(":/QtLanguage_en.qm"))
                                       ? english.translate("MainWindow", text)
                                       : QString();
        message = translated.isEmpty() ? QString::fromUtf8(text) : translated;
    }
    if (result != CAN_UPD_OK)
        return fail(message, 1);

    QString why;
    if (!write_whole_file(output, image, &why))
        return fail(QStringLiteral("cannot write %1: %2").arg(output, why), 1);
    QTextStream(stdout) << message << '\n';
    return 0;
}
