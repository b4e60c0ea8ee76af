// Finding a setting among the settings pages: an index of every setting-bound
// widget (and of the transmission rows, which get their widgets only when they
// are seen) with its texts in both languages, and the jump that brings one
// into view and makes it blink.
#pragma once

#include "setting_field.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class QTabWidget;
class TranslationSettingsWidget;

struct SettingsSearchEntry {
    QPointer<QWidget> widget;                    // the setting's widget, when it is built
    QPointer<TranslationSettingsWidget> table;   // or the transmission table
    quint16 row_id = 0;                          // with the row's parameter id
    int column = 0;                              // and its column (1..3)
    QStringList pages;                           // tab titles, outermost first
    QString section;                             // the tree section or group it sits in
    QString label;                               // as shown
    QString haystack;                            // label and tooltip in both languages, lower case
    int label_end = 0;                           // where the label's part of it ends
    SettingField field;
    int width = 0;
};

class SettingsIndex
{
public:
    // The text in the other language, or empty when none is known.
    using OtherLanguage = std::function<QString(const QString &)>;

    // Indexes every setting on the pages of `tabs`; the scenario rows are
    // built for it.
    void build(QTabWidget *tabs, const OtherLanguage &other);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.isEmpty(); }

    // Entries whose texts hold every word of `text` (case-insensitive): those
    // whose name holds them first, then those whose tooltip completes it, each
    // in page order; at most `limit` when limit >= 0.
    QVector<int> find(const QString &text, int limit = -1) const;
    const QVector<SettingsSearchEntry> &entries() const { return entries_; }

    // The page name of an entry as shown with a hit ("Page › Sub-page").
    static QString page_text(const SettingsSearchEntry &e);

    // Opens the entry's page (and every tab and section around it), scrolls
    // the widget into view and returns it; null when it is gone.
    static QWidget *reveal(const SettingsSearchEntry &e);
    // Draws a frame over the widget that fades out, then goes.
    static void flash(QWidget *w);
    // Every setting-bound widget under `root` (line, check/number, choice).
    static QList<QWidget *> setting_widgets(const QWidget *root);
    // Its field, width, label and tooltip; false for any other widget.
    static bool describe(const QWidget *w, SettingField *field, int *width, QString *label, QString *tooltip);

private:
    QVector<SettingsSearchEntry> entries_;
};

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The search field above the settings pages and the list of hits under it.
// The index is made when the field is first used after the pages were built.
class SettingsSearchBox : public QWidget
{
    Q_OBJECT

public:
    SettingsSearchBox(QTabWidget *tabs, SettingsIndex::OtherLanguage other, QWidget *parent = nullptr);

    QLineEdit *field() const { return edit_; }
    QListWidget *hits() const { return list_; }
    const SettingsIndex &index();

    // The pages were rebuilt (another device type or language): index again.
    void invalidate();
    void retranslate();
    // Ctrl+F: the field takes the focus with its text selected.
    void start();
    // Jumps to hit `row` of the list; false when there is none.
    bool open_hit(int row);

signals:
    // Before a jump: the window shows its settings page.
    void about_to_jump();
    void jumped(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensure_index();
    void show_hits(const QString &text);
    void place_list();

    QTabWidget *tabs_;
    SettingsIndex::OtherLanguage other_;
    SettingsIndex index_;
    bool dirty_ = true;
    QLineEdit *edit_;
    QListWidget *list_;
};
