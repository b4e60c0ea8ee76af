// The tool's own messages, written in English and said in the language of
// --lang: Russian comes from the catalogue ":/pexo-tool_ru.qm", so that a run
// says everything in one language, the engine's texts included.
#pragma once

#include "message.h"

#include <QCoreApplication>
#include <QTranslator>

// Its tr() keeps the text's code and arguments (a Message) until it is shown,
// so that what a journal keeps is read in the reader's language.
class PexoTool
{
#ifdef PEXO_LUPDATE  // never defined: lupdate alone reads it, for the context
    Q_DECLARE_TR_FUNCTIONS(PexoTool)
#endif
public:
    static Message tr(const char *source, const char *disambiguation = nullptr, int n = -1)
    {
        return Message::tr("PexoTool", source, disambiguation, n);
    }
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
