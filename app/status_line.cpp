/*
 * Drives a status bar with a stretching result label and a grey label for routine texts. Results
 * and prompts are kept as functions, not words, so calling them again gives the text in the
 * language of the moment. show_line() evaluates the prompt or else the result into shown_, cuts it
 * to the label's width and then refreshes the routine text, which is hidden while it equals
 * shown_. Results also go into a bounded history, whose dialog is filled anew when a result
 * arrives or the language changes.
 */
#include "status_line.h"

#include "recording_translator.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// The contexts whose texts reach the line as words: the engine's and the window's.
const char *const kContexts[] = {"usb_handler", "MainWindow"};
} // namespace

StatusLine::StatusLine(QStatusBar *bar, const RecordingTranslator *texts)
    : QObject(bar), bar_(bar), texts_(texts)
{
    setObjectName(QStringLiteral("status_line"));
    result_label_ = new QLabel(bar);
    result_label_->setObjectName(QStringLiteral("status_result"));
    // As wide as the bar leaves it, never wider: a long result is cut with an
    // ellipsis before the routine texts begin, and shown whole on hovering.
    result_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    result_label_->setMinimumWidth(0);
    // The filter brings the label's resizes, which need a new cut, and its double clicks, which
    // open the history.
    result_label_->installEventFilter(this);
    bar->addWidget(result_label_, 1);

    activity_label_ = new QLabel(bar);
    activity_label_->setObjectName(QStringLiteral("activity"));
    activity_label_->setEnabled(false);  // drawn grey: it only shows that polling goes on
    activity_label_->setFixedWidth(260);
    activity_label_->hide();  // the result has the room while there is nothing routine to say
    bar->addPermanentWidget(activity_label_);

    history_action_ = new QAction(this);
    history_action_->setObjectName(QStringLiteral("message_history_action"));
    connect(history_action_, &QAction::triggered, this, &StatusLine::show_history);
    // Comes last because it uses both labels and the action made above.
    retranslate();
}

// A result also ends an open prompt, so a later end_prompt() finds nothing to do. `text` must hold
// a function, as the history calls the kept ones unchecked.
void StatusLine::show_result(Text text)
{
    result_ = std::move(text);
    prompt_ = nullptr;
    history_.append({QDateTime::currentDateTime(), result_});
    // Drops the oldest first: at 10001 entries, 10001 - 10000 = 1 goes from the front.
    if (history_.size() > kMaxHistory)
        history_.remove(0, history_.size() - kMaxHistory);
    show_line();
    fill_history();
}

void StatusLine::show_result(const QString &text)
{
    // The same result said again (a connection ending after a result that
    // ends it) is not a second one.
    if (!prompt_ && result_ && text == shown_)
        return;
    // The source is kept rather than the words shown, so a language change can translate it
    // afresh. A text with no known source stands as its own.
    const QString source = texts_ ? texts_->source_of(text) : QString();
    show_result([this, source = source.isEmpty() ? text : source] { return in_language(source); });
}

void StatusLine::show_prompt(Text text)
{
    prompt_ = std::move(text);
    show_line();
}

void StatusLine::end_prompt()
{
    if (!prompt_)
        return;
    prompt_ = nullptr;
    show_line();
}

void StatusLine::show_activity(const QString &text)
{
    activity_ = text;
    show_activity_line();
}

void StatusLine::show_polling_text(const QString &text)
{
    // polling_ starts true, so texts that come before the first set_polling() are shown.
    if (polling_)
        show_activity(text);
}

void StatusLine::set_polling(bool on)
{
    // The flag changes before the clearing, so engine texts that arrive later are dropped until
    // polling is on again.
    polling_ = on;
    if (!on)
        clear_activity();
}

void StatusLine::clear_activity()
{
    show_activity(QString());
}

QString StatusLine::text() const
{
    const QString tip = bar_->currentMessage();
    return tip.isEmpty() ? shown_ : tip;
}

QString StatusLine::activity() const
{
    return activity_label_->text();
}

QVector<StatusLine::Entry> StatusLine::history() const
{
    QVector<Entry> entries;
    entries.reserve(history_.size());
    for (const Kept &k : history_)
        entries.append({k.time, k.text()});
    return entries;
}

QString StatusLine::history_text() const
{
    QStringList lines;
    for (const Kept &k : history_)
        lines << k.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + k.text();
    return lines.join(QLatin1Char('\n'));
}

void StatusLine::show_history()
{
    // Closing deletes the dialog and the QPointer turns null, so the next call builds a new one.
    // history_view_ is a plain pointer that isn't reset; test history_dialog_ before using it.
    if (!history_dialog_) {
        auto *dialog = new QDialog(bar_->window());
        dialog->setObjectName(QStringLiteral("message_history"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(dialog);
        history_view_ = new QPlainTextEdit(dialog);
        history_view_->setObjectName(QStringLiteral("message_history_text"));
        history_view_->setReadOnly(true);
        history_view_->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(history_view_);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        // Made without a text: retranslate() finds the button by its object name and labels it.
        auto *copy = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
        copy->setObjectName(QStringLiteral("copy"));
        connect(copy, &QPushButton::clicked, this, [this] {
            QApplication::clipboard()->setText(history_text());
        });
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        layout->addWidget(buttons);
        dialog->resize(560, 320);
        // Must be set before retranslate(), which skips the dialog's title and buttons while this
        // is null.
        history_dialog_ = dialog;
        retranslate();
    }
    fill_history();
    history_dialog_->show();
    history_dialog_->raise();
    history_dialog_->activateWindow();
}

void StatusLine::retranslate()
{
    history_action_->setText(tr("Сообщения…"));
    history_action_->setStatusTip(tr("Все сообщения строки состояния за этот сеанс, со временем"));
    if (history_dialog_) {
        history_dialog_->setWindowTitle(tr("Сообщения"));
        if (auto *copy = history_dialog_->findChild<QPushButton *>(QStringLiteral("copy")))
            copy->setText(tr("Копировать всё"));
        if (auto *buttons = history_dialog_->findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Close)->setText(tr("Закрыть"));
        fill_history();
    }
    // A routine text in the old language says nothing new.
    clear_activity();
    show_line();
}

bool StatusLine::event(QEvent *event)
{
    // QWidget hands a language change on to its child objects, and this object is a child of the
    // bar.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::event(event);
}

bool StatusLine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == result_label_) {
        if (event->type() == QEvent::Resize)
            show_line();
        else if (event->type() == QEvent::MouseButtonDblClick)
            show_history();
    }
    // The events are only watched, not consumed, so the label still handles them itself.
    return QObject::eventFilter(watched, event);
}

// Tries the translator's known pairs first, then each context in turn. A source that nothing
// translates comes back unchanged.
QString StatusLine::in_language(const QString &source) const
{
    if (!texts_ || !texts_->english())
        return source;
    const QString english = texts_->english_of(source);
    if (!english.isEmpty())
        return english;
    // Not looked up yet (an engine text first seen in Russian).
    const QByteArray utf8 = source.toUtf8();
    for (const char *context : kContexts) {
        // translate() returns its input when a context has no entry, so an equal text means the
        // next context is tried.
        const QString t = QCoreApplication::translate(context, utf8.constData());
        if (t != source)
            return t;
    }
    return source;
}

void StatusLine::show_line()
{
    // An open prompt covers the result without replacing it; with neither, the line is empty.
    shown_ = prompt_ ? prompt_() : result_ ? result_() : QString();
    // A label with no width yet gets the whole text; the resize that gives it one brings the cut.
    const int width = result_label_->width();
    result_label_->setText(width > 0 ? result_label_->fontMetrics().elidedText(shown_, Qt::ElideRight, width)
                                     : shown_);
    // Cut or not, the whole of it on hovering.
    bar_->setToolTip(shown_);
    // shown_ may have changed, so a routine text hidden as a repeat may now appear, or the other
    // way round.
    show_activity_line();
}

void StatusLine::show_activity_line()
{
    // Not twice: the result itself may say the same.
    const QString text = activity_ == shown_ ? QString() : activity_;
    activity_label_->setText(activity_label_->fontMetrics().elidedText(text, Qt::ElideRight,
                                                                       activity_label_->width()));
    // Showing or hiding this label resizes the result label, which leads back here through
    // show_line(). That pass finds the visibility already right, so it ends.
    activity_label_->setVisible(!text.isEmpty());
}

void StatusLine::fill_history()
{
    if (!history_dialog_ || !history_view_)
        return;
    QScrollBar *bar = history_view_->verticalScrollBar();
    // Read before the text is replaced, which moves the scroll position. Someone reading the end
    // keeps following new results; a new, empty view has value 0 and maximum 0 and so counts as at
    // the end.
    const bool at_end = bar->value() == bar->maximum();
    history_view_->setPlainText(history_text());
    if (at_end)
        bar->setValue(bar->maximum());
}
