// Search and filter over the tracker's log in the log view: a search field
// that finds the next and previous match (Enter, F3 / Shift+F3) with every
// match highlighted and counted, and a filter that shows only the lines with
// a text, counted. The log itself is never changed: what is saved is whole.
#pragma once

#include <QObject>
#include <QString>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

class LogSearch : public QObject
{
    Q_OBJECT

public:
    // Puts its row above `view` in `layout`.
    LogSearch(QPlainTextEdit *view, QBoxLayout *layout);

    QWidget *row() const { return row_; }
    // Selects the next (previous) match after (before) the cursor, among the
    // lines shown, from the other end once past the last; false when none.
    bool find_next();
    bool find_previous();

    // Matches are highlighted up to this many; all are counted.
    static constexpr int kMaxHighlighted = 2000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool find(bool backward);
    void filter_blocks(int from, int to);
    void refilter();
    void schedule_matches();
    void update_matches();
    void update_counts();
    void retranslate();

    QPlainTextEdit *view_;
    QWidget *row_;
    QLineEdit *search_;
    QToolButton *previous_;
    QToolButton *next_;
    QLabel *matches_;
    QLineEdit *filter_;
    QLabel *lines_;
    QString shown_filter_;  // the filter the lines were last shown for
    int match_count_ = 0;
    int current_match_ = -1;  // index among the matches, -1: none selected
    int shown_lines_ = 0;
    int all_lines_ = 0;
    bool matches_scheduled_ = false;
};
