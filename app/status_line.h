// The window's status line. The result of what was last done stays in one
// place until the next result, in the language of the moment; routine texts
// (polling, a background read) stand apart beside it, never in its place and
// never repeating it; every result of the session is kept with its time in a
// history the user opens from a menu and copies from.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QAction;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QStatusBar;
class RecordingTranslator;

class StatusLine : public QObject
{
    Q_OBJECT

public:
    using Text = std::function<QString()>;

    // Adds its two labels to `bar`: the result, stretching, and the routine
    // texts as a permanent widget (object name "activity"). `texts` finds the
    // source of a text shown in English.
    StatusLine(QStatusBar *bar, const RecordingTranslator *texts);

    // A result whose text is made in the language of the moment.
    void show_result(Text text);
    // A result already in words (the engine's, or a translation of the
    // moment): shown again in the other language through its source.
    void show_result(const QString &text);
    // What the line asks for while a question is open (a PIN); the result
    // comes back when it ends. Not a result: the history does not keep it.
    void show_prompt(Text text);
    void end_prompt();
    // A routine text of the window's own: beside the result.
    void show_activity(const QString &text);
    // The engine's routine texts: shown while polling goes on only, so that a
    // read that ended as polling stopped leaves nothing behind.
    void show_polling_text(const QString &text);
    void set_polling(bool on);
    void clear_activity();

    // What the line shows: a passing tip of Qt's (a menu item's) over the
    // result, else the prompt or the result.
    QString text() const;
    QString activity() const;

    struct Entry {
        QDateTime time;
        QString text;  // in the language of the moment
    };
    // Every result of the session, oldest first.
    QVector<Entry> history() const;
    // One line a result, "HH:mm:ss  text", as the history copies it.
    QString history_text() const;
    // "Сообщения…": opens the history.
    QAction *history_action() const { return history_action_; }
    void show_history();

    // The result, the history and the action in the language now installed.
    void retranslate();

    // A bound on the history kept: far more results than a session has.
    static constexpr int kMaxHistory = 10000;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The result's source, given in the installed language.
    QString in_language(const QString &source) const;
    void show_line();
    void show_activity_line();
    void fill_history();

    QStatusBar *bar_;
    const RecordingTranslator *texts_;
    QLabel *result_label_;
    QLabel *activity_label_;
    Text result_;
    Text prompt_;
    QString shown_;  // the result or prompt, whole
    QString activity_;
    bool polling_ = true;
    struct Kept {
        QDateTime time;
        Text text;
    };
    QVector<Kept> history_;
    QAction *history_action_;
    QPointer<QDialog> history_dialog_;
    QPlainTextEdit *history_view_ = nullptr;
};
