// Finding a setting among the settings pages: an index made from the settings
// schema for the device type's records (never from the pages' widgets, which
// are partly built only as they come into view) with each field's texts in
// both languages, and the jump that opens its page, builds its row when the
// page has not yet, brings its widget into view and makes it blink.
#pragma once

#include "setting_field.h"
#include "settings_schema.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class DeviceData;

struct SettingsSearchEntry {
    QPointer<QWidget> page;                    // the tab that shows the setting
    QStringList pages;                         // tab titles, outermost first
    QString section;                           // the group it sits in ("Настройки сервера 1")
    QString label;                             // as shown, in the window's language
    QString haystack;                          // label and tooltip in both languages, lower case
    int label_end = 0;                         // where the label's part of it ends
    SettingField field;
    int width = 0;
    const TRecordLayout *layout = nullptr;     // what the schema says of the record
    const TRecordField *layout_field = nullptr;  // and of the field
    // A widget already known to show the setting: reveal() goes straight to it.
    // The index leaves it empty.
    QPointer<QWidget> widget;
    // Fills the page when it has not been yet (pages are filled when first
    // shown); unset: the page is always whole.
    std::function<void(QWidget *page)> build;
};

class SettingsIndex
{
public:
    // The text in the other language, or empty when none is known.
    using OtherLanguage = std::function<QString(const QString &)>;
    // The tab that shows a page, or null when the device type has none.
    using PageWidget = std::function<QWidget *(SettingsPage)>;

    struct Sources {
        DeviceData *data = nullptr;   // its device type decides the records; the entries' fields address it
        PageWidget page;
        OtherLanguage other;
        std::function<bool()> english;  // the window shows English (the parameters' names follow it)
        // Fills a page not built yet; unset: every page is built.
        std::function<void(QWidget *page)> build;
    };

    // Indexes every field the schema shows for the device type on a page that
    // is there; builds no widget.
    void build(const Sources &sources);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.isEmpty(); }

    // Entries whose texts hold every word of `text` (case-insensitive): those
    // whose name holds them first, then those whose tooltip completes it, each
    // in page order; at most `limit` when limit >= 0.
    QVector<int> find(const QString &text, int limit = -1) const;
    const QVector<SettingsSearchEntry> &entries() const { return entries_; }

    // The page name of an entry as shown with a hit ("Page › Section").
    static QString page_text(const SettingsSearchEntry &e);

    // Opens the entry's page (and every tab and section around it), builds the
    // row that shows it when the page builds its rows as they come into view,
    // scrolls its widget into view and returns it; null when there is none.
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
    explicit SettingsSearchBox(SettingsIndex::Sources sources, QWidget *parent = nullptr);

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
    void changeEvent(QEvent *event) override;

private:
    void ensure_index();
    void show_hits(const QString &text);
    void place_list();

    SettingsIndex::Sources sources_;
    SettingsIndex index_;
    bool dirty_ = true;
    QLineEdit *edit_;
    QListWidget *list_;
};
