// The tool's own messages, written in English and said in the language of
// --lang: Russian comes from the catalogue ":/pexo-tool_ru.qm", so that a run
// says everything in one language, the engine's texts included.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

class PexoTool
{
    Q_DECLARE_TR_FUNCTIONS(PexoTool)
};

// lang 0: Russian, 1: English (the messages as written).
inline void use_message_language(int lang)
{
    static QTranslator russian;
    static bool installed = false;
    if (lang == 0 && !installed && russian.load(QStringLiteral(":/pexo-tool_ru.qm")))
        installed = QCoreApplication::installTranslator(&russian);
    else if (lang != 0 && installed)
        installed = !QCoreApplication::removeTranslator(&russian);
}
