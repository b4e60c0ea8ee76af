/*
 * Starts the program in stages, each needing more of Qt than the one before. The version is
 * printed with no application object, the help with a core application alone, and only then come
 * the log, the GUI application and the window. Arguments needed early are looked up in the raw
 * argv; the parser serves the help text and the warnings about unknown options.
 */
#include "mainwindow.h"

#include "pexo_config.h"
#include "session_log.h"
#include "window_settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char kContext[] = "CommandLine";

// The window's options, worded in the language the window was left in.
struct WindowOptions {
    QCommandLineParser parser;
    // The descriptions are translated as the object is constructed, so a translator has to be
    // installed before that to have any effect.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QCoreApplication::translate(kContext, "Показать эту справку.")};
    QCommandLineOption version{QStringLiteral("version"),
                               QCoreApplication::translate(kContext, "Показать версию программы.")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QCoreApplication::translate(kContext,
                                                           "Выводить отладочные сообщения и в терминал (они всегда "
                                                           "пишутся в журнал отладки в папке данных программы).")};
    WindowOptions()
    {
        parser.setApplicationDescription(QCoreApplication::translate(kContext, "Конфигуратор трекеров Pexo."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(verbose);
    }
};

// Compares whole arguments and skips argv[0], the program itself; "--verbose=1" does not match
// "--verbose".
bool has_argument(int argc, char *argv[], std::initializer_list<const char *> names)
{
    for (int i = 1; i < argc; ++i)
        for (const char *name : names)
            if (std::strcmp(argv[i], name) == 0)
                return true;
    return false;
}

void set_names()
{
    // Where the user's settings (the CAN-LOG login among them) and logs are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Pexo"));
    QCoreApplication::setApplicationName(QStringLiteral("pexo-configurator"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before the application needs a display.
    if (has_argument(argc, argv, {"--version"})) {
        std::printf("pexo-configurator %s\n", pexo_config::version);
        return 0;
    }
    // Comes before the settings are read and the log folder is asked for, as both are found by
    // these names.
    set_names();
    if (has_argument(argc, argv, {"--help", "-h", "-?"})) {
        QCoreApplication core(argc, argv);
        QTranslator english;
        // 1 is English. For other values, or when the catalogue does not load, the help keeps its
        // Russian source texts.
        if (window_settings()->value(QStringLiteral("window/language")).toInt() == 1
            && MainWindow::load_catalogue(&english, QCoreApplication::applicationDirPath()))
            QCoreApplication::installTranslator(&english);
        WindowOptions options;
        options.parser.process(core);
        // Ends the process with code 0, so nothing below runs after the help.
        options.parser.showHelp(0);
    }
    // Before anything logs: the terminal stays quiet unless asked.
    SessionLog::Options log;
    log.dir = SessionLog::default_folder();
    log.verbose = has_argument(argc, argv, {"--verbose"});
    // Declared before the application and the window, so it is destroyed after both and outlives
    // their teardown.
    SessionLog session_log(log);
    QApplication app(argc, argv);
    {
        WindowOptions options;
        // parse(), unlike process(), does not exit on an unknown option, so the window still opens
        // after the warning.
        options.parser.parse(QCoreApplication::arguments());
        for (const QString &name : options.parser.unknownOptionNames())
            qWarning("Unknown option ignored: %s (see --help)", qPrintable(name));
    }
    qInfo("pexo-configurator %s started with Qt %s; log file %s", pexo_config::version, qVersion(),
          qPrintable(session_log.file_path()));
    // Destroyed before `app`, which its destructor still needs to remove its translator.
    MainWindow window;
    window.show();
    return app.exec();
}
