// The window's English translator, installed for the whole application in
// both languages: in Russian it translates nothing, in English it answers from
// the catalogue. Either way it notes every text looked up with its other
// language, so that a text on screen can be found by its Russian source or by
// its English translation, whichever the user types.
#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

#include <atomic>
#include <mutex>

class RecordingTranslator : public QTranslator
{
public:
    explicit RecordingTranslator(const QTranslator *catalogue, QObject *parent = nullptr);

    void set_english(bool english) { english_ = english; }
    bool english() const { return english_; }

    QString translate(const char *context, const char *source, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The text in the other language, or an empty string when it was never
    // looked up (or has no translation).
    QString other_language(const QString &text) const;
    // The Russian source of a text seen in English, and the English of a
    // source; empty when never looked up (or untranslated).
    QString source_of(const QString &english) const;
    QString english_of(const QString &source) const;
    // Adds a pair known from elsewhere (names kept in Russian and English).
    void note(const QString &russian, const QString &english);

private:
    const QTranslator *catalogue_;
    std::atomic<bool> english_{false};
    mutable std::mutex mutex_;  // texts may be looked up from any thread
    mutable QHash<QString, QString> english_of_;  // source -> English
    mutable QHash<QString, QString> source_of_;   // English -> source
};
