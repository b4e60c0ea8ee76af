/*
 * Compares the settings image with the document's baseline and shows the difference as bold field
 * names and orange tab dots. A write to the image reaches the listener set in the constructor,
 * schedule() queues one refresh(), and refresh() works out the marks anew. Bold names come from
 * the widgets that exist, dots from diff_settings() over the search index, so the two passes are
 * independent. marked_ carries the bold names from one refresh to the next, which is how old marks
 * get undone.
 */
#include "change_marks.h"

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "line_edit_widget.h"
#include "settings_changes.h"
#include "settings_document.h"
#include "settings_search.h"
#include "translation_settings_widget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QThread>

namespace {

// The text that names a setting widget on its page.
QWidget *name_of(QWidget *w, const SettingField &field)
{
    // Asked before the widget's own type, so a child of the table gets the table's label for its
    // sub-index even if a cast below would match it too.
    if (auto *table = qobject_cast<TranslationSettingsWidget *>(w->parentWidget()))
        return table->name_label(field.sub());
    if (auto *l = qobject_cast<line_edit_widget *>(w))
        return l->label();
    if (auto *c = qobject_cast<combo_widget *>(w))
        return c->label();
    if (auto *c = qobject_cast<check_edit_widget *>(w)) {
        if (c->label())
            return c->label();
        return c->check_box();
    }
    // Null leaves the field without a bold name; refresh() skips it.
    return nullptr;
}

void set_bold(QWidget *w, bool bold)
{
    QFont f = w->font();
    if (f.bold() == bold)
        return;
    f.setBold(bold);
    w->setFont(f);
}

QIcon changed_tab_icon()
{
    // The circle spans 1 to 9 in a 10-pixel square, which leaves a pixel on each side for the
    // smoothed edge.
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 120, 0));
    p.drawEllipse(QRectF(1, 1, 8, 8));
    return QIcon(dot);
}

} // namespace

ChangeMarks::ChangeMarks(Sources sources, QWidget *host, QBoxLayout *row, int position, QObject *parent)
    : QObject(parent), sources_(std::move(sources))
{
    button_ = new QPushButton(host);
    button_->setObjectName(QStringLiteral("Changes"));
    // This object is not a widget, so it learns of a language change only by watching the button's
    // events.
    button_->installEventFilter(this);
    retranslate();
    row->insertWidget(position, button_);
    connect(button_, &QPushButton::clicked, this, &ChangeMarks::show_changes);
    // Whoever writes the image here (a page, a button, a file, the window), the
    // marks follow: one refresh for a burst of writes. The engine's writes (a
    // download under way) are followed by their arrival, which refreshes them
    // once it is whole.
    QThread *interface_thread = QThread::currentThread();
    // The constructing thread is taken as the interface thread, so build this object there. Writes
    // from other threads are dropped, not queued, which keeps the plain flag scheduled_ on one
    // thread.
    sources_.data->set_settings_listener([this, interface_thread] {
        if (QThread::currentThread() == interface_thread)
            schedule();
    });
}

bool ChangeMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == button_ && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void ChangeMarks::retranslate()
{
    button_->setText(tr("Изменения…"));
    button_->setToolTip(tr("Что изменено после загрузки настроек, и сравнение с файлом настроек"));
}

void ChangeMarks::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the refresh, so a write made during it can queue another. Ten writes in
        // one handler post one call: the first sets the flag, the other nine return early.
        scheduled_ = false;
        refresh();
    }, Qt::QueuedConnection);
}

void ChangeMarks::refresh()
{
    const SettingsDocument &document = *sources_.document;
    const bool has_baseline = document.has_baseline();
    const SettingRecords &baseline = document.baseline();
    // Without a baseline nothing counts as changed: differs stays false, both sets stay empty, and
    // the code below removes the marks left from before.
    const SettingRecords now = has_baseline ? image_records(*sources_.data) : SettingRecords();
    const bool differs = has_baseline && now != baseline;
    // The fields of the pages built so far; a page built later is marked then.
    QSet<QWidget *> names;
    if (differs) {
        for (QWidget *w : SettingsIndex::setting_widgets(sources_.tabs)) {
            SettingField field;
            int width = 0;
            QString label, tooltip;
            if (!SettingsIndex::describe(w, &field, &width, &label, &tooltip) || width <= 0)
                continue;
            const SettingKey key(field.id(), field.sub());
            const auto was = baseline.constFind(key);
            const auto is = now.constFind(key);
            // A record present on one side only has nothing to be compared with, so its name stays
            // plain.
            if (was == baseline.constEnd() || is == now.constEnd())
                continue;
            // Only the field's own bytes count, as a record can hold several fields. With offset 2
            // and width 1, a change in byte 0 of the same record does not mark this field.
            if (was->mid(field.offset(), width) != is->mid(field.offset(), width))
                if (QWidget *name = name_of(w, field))
                    names.insert(name);
        }
    }
    // A page may have been destroyed since the last refresh, which leaves its pointers null. Names
    // still in the new set are left bold.
    for (const QPointer<QWidget> &old : qAsConst(marked_))
        if (old && !names.contains(old))
            set_bold(old, false);
    marked_.clear();
    for (QWidget *name : qAsConst(names)) {
        set_bold(name, true);
        marked_ << name;
    }

    // The tabs from the document and the schema: built or not.
    QSet<const QWidget *> pages;
    if (differs) {
        const SettingsIndex &index = sources_.search->index();
        // A negative entry is a change the index has no field for; it has no page to mark and must
        // not be used as an index.
        for (const SettingChange &c : diff_settings(baseline, now, index, false))
            if (c.entry >= 0)
                pages << index.entries().at(c.entry).page.data();
    }
    if (dot_.isNull())
        dot_ = changed_tab_icon();
    QTabWidget *tabs = sources_.tabs;
    for (int i = 0; i < tabs->count(); ++i) {
        // Both states are written on each pass, so a tab whose change was undone loses its dot.
        const bool changed = pages.contains(tabs->widget(i));
        tabs->setTabIcon(i, changed ? dot_ : QIcon());
        tabs->widget(i)->setProperty("settings_changed", changed);
    }
}

void ChangeMarks::show_changes()
{
    // The callback may be unset, and calling an empty std::function throws.
    const bool english = sources_.english && sources_.english();
    auto *dialog = new ChangesDialog(sources_.data, sources_.document, sources_.search, english, button_->window());
    // open() returns at once, so the dialog outlives this method and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
