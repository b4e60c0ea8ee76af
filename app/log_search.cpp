/*
 * Adds a row of search and filter fields to a log view and keeps highlights and counts in step
 * with the document. The filter hides whole blocks without touching their text, and the search
 * then skips the hidden ones. Typing, stepping and filtering end in update_matches(), which
 * recounts everything from the document and the view's cursor; text arriving in the log is
 * filtered at once but recounted later, in one queued pass. The view's selection is the only
 * record of the current match, so it must be set before the recount.
 */
#include "log_search.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

LogSearch::LogSearch(QPlainTextEdit *view, QBoxLayout *layout) : QObject(view), view_(view)
{
    row_ = new QWidget(view->parentWidget());
    row_->setObjectName(QStringLiteral("log_search"));
    auto *h = new QHBoxLayout(row_);
    h->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(row_);
    search_->setObjectName(QStringLiteral("log_search_text"));
    search_->setClearButtonEnabled(true);
    previous_ = new QToolButton(row_);
    previous_->setObjectName(QStringLiteral("log_search_previous"));
    previous_->setArrowType(Qt::UpArrow);
    next_ = new QToolButton(row_);
    next_->setObjectName(QStringLiteral("log_search_next"));
    next_->setArrowType(Qt::DownArrow);
    matches_ = new QLabel(row_);
    matches_->setObjectName(QStringLiteral("log_search_matches"));
    filter_ = new QLineEdit(row_);
    filter_->setObjectName(QStringLiteral("log_filter_text"));
    filter_->setClearButtonEnabled(true);
    lines_ = new QLabel(row_);
    lines_->setObjectName(QStringLiteral("log_filter_lines"));
    h->addWidget(search_, 2);
    h->addWidget(previous_);
    h->addWidget(next_);
    h->addWidget(matches_);
    h->addSpacing(16);
    h->addWidget(filter_, 2);
    h->addWidget(lines_);
    // indexOf gives -1 when the view is not directly in this layout; the row then goes to the top.
    layout->insertWidget(qMax(0, layout->indexOf(view)), row_);

    connect(search_, &QLineEdit::textChanged, this, [this] {
        // As the text is typed: the first match from where the last one began.
        QTextCursor c = view_->textCursor();
        // Collapses the selection to its start, because a search begins after the end of a
        // selection. With "ab" selected at 10 to 12, typing "c" searches from 10 and can still
        // find "abc" there; from 12 it would miss it.
        c.setPosition(c.selectionStart());
        view_->setTextCursor(c);
        if (!search_->text().isEmpty())
            find(false);
        // Needed for an emptied field, where find() is not called: it clears the old highlights.
        update_matches();
    });
    connect(search_, &QLineEdit::returnPressed, this, &LogSearch::find_next);
    connect(next_, &QToolButton::clicked, this, &LogSearch::find_next);
    connect(previous_, &QToolButton::clicked, this, &LogSearch::find_previous);
    connect(filter_, &QLineEdit::textChanged, this, &LogSearch::refilter);
    // Only while the log page is shown: the row is visible then.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), row_);
    connect(f3, &QShortcut::activated, this, &LogSearch::find_next);
    auto *shift_f3 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), row_);
    connect(shift_f3, &QShortcut::activated, this, &LogSearch::find_previous);
    search_->installEventFilter(this);
    row_->installEventFilter(this);

    // Lines that arrive (or go) are shown as the filter says, at once.
    connect(view_->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // A pure removal has `added` 0, so just the block at `position` is checked again: the one
        // where the remaining text was joined.
        filter_blocks(position, position + added);
        schedule_matches();
    });
    retranslate();
    refilter();
}

bool LogSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == row_ && event->type() == QEvent::LanguageChange)
        retranslate();
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The line edit would also emit returnPressed for Shift+Enter, which means the next match
        // here; returning true stops the key before that. Plain Enter passes through.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
            find_previous();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LogSearch::retranslate()
{
    search_->setPlaceholderText(tr("Найти в журнале"));
    search_->setToolTip(tr("Следующее совпадение: Enter или F3, предыдущее: Shift+Enter или Shift+F3"));
    previous_->setToolTip(tr("Предыдущее совпадение (Shift+F3)"));
    next_->setToolTip(tr("Следующее совпадение (F3)"));
    filter_->setPlaceholderText(tr("Показывать только строки с текстом"));
    filter_->setToolTip(tr("Остальные строки скрыты, но остаются в журнале и сохраняются в файл"));
    update_counts();
}

bool LogSearch::find_next()
{
    return find(false);
}

bool LogSearch::find_previous()
{
    return find(true);
}

// Searches from the cursor and, when nothing is left that way, once more from the other end. The
// second pass covers the whole document, so a sole match that is already selected is found again
// and the result is still true.
bool LogSearch::find(bool backward)
{
    const QString text = search_->text();
    if (text.isEmpty())
        return false;
    QTextDocument *doc = view_->document();
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    const auto search_from = [&](QTextCursor from) {
        QTextCursor c = doc->find(text, from, flags);
        // A match in a hidden line is stepped over by searching on from it; the loop ends at a
        // match in a shown line or with a null cursor.
        while (!c.isNull() && !c.block().isVisible())
            c = doc->find(text, c, flags);
        return c;
    };
    QTextCursor found = search_from(view_->textCursor());
    if (found.isNull()) {
        // Past the last match: from the other end.
        QTextCursor end(doc);
        end.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = search_from(end);
    }
    if (found.isNull()) {
        update_matches();
        return false;
    }
    // The selection comes first: update_matches() recognises the current match by comparing the
    // cursor with it.
    view_->setTextCursor(found);
    view_->ensureCursorVisible();
    update_matches();
    return true;
}

// Shows or hides the blocks from the one holding `from` to the one holding `to`, both included.
// When `to` lies past the end, `last` is invalid and equals no block, so the loop runs to the end
// of the document.
void LogSearch::filter_blocks(int from, int to)
{
    const QString filter = filter_->text();
    QTextDocument *doc = view_->document();
    QTextBlock block = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(to);
    int first_changed = -1, end_changed = -1;
    for (; block.isValid(); block = block.next()) {
        const bool shown = filter.isEmpty() || block.text().contains(filter, Qt::CaseInsensitive);
        if (block.isVisible() != shown) {
            block.setVisible(shown);
            if (first_changed < 0)
                first_changed = block.position();
            end_changed = block.position() + block.length();
        }
        if (block == last)
            break;
    }
    // setVisible only sets a flag; the layout has to be told to measure the lines again. One range
    // spans the first to the last changed block: if those at 10 and 30 change, each 10 long, it is
    // 10 with length 30, unchanged blocks between them included.
    if (first_changed >= 0)
        doc->markContentsDirty(first_changed, end_changed - first_changed);
    shown_filter_ = filter;
    update_counts();
}

void LogSearch::refilter()
{
    QTextDocument *doc = view_->document();
    // characterCount includes the final paragraph separator, so an empty document gives 1 and the
    // range ends at 0; with 100 characters it ends at 100, in the last block.
    filter_blocks(0, qMax(0, doc->characterCount() - 1));
    view_->viewport()->update();
    view_->ensureCursorVisible();
    update_matches();
}

void LogSearch::schedule_matches()
{
    // A log arrives in many pieces: counted once they are in.
    if (matches_scheduled_)
        return;
    matches_scheduled_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the count, so that a change from here on can queue a new pass.
        matches_scheduled_ = false;
        update_matches();
    }, Qt::QueuedConnection);
}

// Recounts lines and matches from scratch in one pass over the document, and replaces the view's
// highlights. These are extra selections laid over the text, so the document itself does not
// change.
void LogSearch::update_matches()
{
    const QString text = search_->text();
    QList<QTextEdit::ExtraSelection> marks;
    match_count_ = 0;
    current_match_ = -1;
    shown_lines_ = 0;
    all_lines_ = 0;
    const QTextCursor cursor = view_->textCursor();
    QTextCharFormat match_format;
    match_format.setBackground(QColor(255, 235, 120));
    QTextCharFormat current_format;
    current_format.setBackground(QColor(255, 150, 50));
    QTextDocument *doc = view_->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // The empty line after the last newline is no line of the log.
        if (block == doc->lastBlock() && block.length() <= 1 && block != doc->begin())
            break;
        // "a\nb\n" has three blocks but counts as 2 lines. A wholly empty document counts as 1,
        // since its only block is also the first.
        ++all_lines_;
        if (!block.isVisible())
            continue;
        ++shown_lines_;
        if (text.isEmpty())
            continue;
        const QString line = block.text();
        // Goes on after the end of each match, so matches do not overlap: "aa" in "aaaa" counts 2,
        // at 0 and 2.
        for (int at = line.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
             at = line.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
            const int position = block.position() + at;
            const bool current = cursor.hasSelection() && cursor.selectionStart() == position
                                 && cursor.selectionEnd() == position + text.size();
            if (current)
                current_match_ = match_count_;
            // The current match is marked even past the limit: if it is number 2500, the list
            // holds the first 2000 and that one.
            if (marks.size() < kMaxHighlighted || current) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = QTextCursor(doc);
                mark.cursor.setPosition(position);
                mark.cursor.setPosition(position + text.size(), QTextCursor::KeepAnchor);
                mark.format = current ? current_format : match_format;
                marks << mark;
            }
            ++match_count_;
        }
    }
    view_->setExtraSelections(marks);
    update_counts();
}

// Writes both labels from the stored numbers without scanning the log, so a language change can
// call it cheaply. The index counts from 0 and is shown from 1: index 4 of 12 matches reads as 5
// of 12.
void LogSearch::update_counts()
{
    if (search_->text().isEmpty())
        matches_->clear();
    else if (match_count_ == 0)
        matches_->setText(tr("Не найдено"));
    else if (current_match_ >= 0)
        matches_->setText(tr("%1 из %2").arg(current_match_ + 1).arg(match_count_));
    else
        matches_->setText(tr("Совпадений: %1").arg(match_count_));
    if (filter_->text().isEmpty())
        lines_->clear();
    else
        lines_->setText(tr("Строк: %1 из %2").arg(shown_lines_).arg(all_lines_));
}
