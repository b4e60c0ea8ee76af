/*
 * Answers Qt's text lookups from a catalogue and remembers translated pairs in two hashes, one for
 * each direction. translate() fills them as a side effect and note() adds pairs directly; the
 * other lookups only read them. One mutex guards both hashes, while the language switch is atomic.
 */
#include "recording_translator.h"

RecordingTranslator::RecordingTranslator(const QTranslator *catalogue, QObject *parent)
    : QTranslator(parent), catalogue_(catalogue)
{
}

QString RecordingTranslator::translate(const char *context, const char *source, const char *disambiguation,
                                       int n) const
{
    const QString english = catalogue_ ? catalogue_->translate(context, source, disambiguation, n) : QString();
    if (!english.isEmpty() && source) {
        const QString russian = QString::fromUtf8(source);
        if (russian != english) {
            std::lock_guard<std::mutex> lock(mutex_);
            english_of_.insert(russian, english);
            // insert() replaces: when two sources share one English text, the later one is what
            // source_of() finds.
            source_of_.insert(english, russian);
        }
    }
    // In Russian the sources stand; Qt's own catalogue answers its own texts.
    return english_ ? english : QString();
}

QString RecordingTranslator::other_language(const QString &text) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A text that is a key in both hashes is taken as a Russian source.
    const auto english = english_of_.constFind(text);
    return english != english_of_.constEnd() ? *english : source_of_.value(text);
}

QString RecordingTranslator::source_of(const QString &english) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return source_of_.value(english);
}

QString RecordingTranslator::english_of(const QString &source) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return english_of_.value(source);
}

void RecordingTranslator::note(const QString &russian, const QString &english)
{
    if (russian.isEmpty() || english.isEmpty() || russian == english)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    english_of_.insert(russian, english);
    source_of_.insert(english, russian);
}
