#include "settings_search.h"

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "line_edit_widget.h"
#include "param_dictionary.h"
#include "scenario_widget.h"
#include "server_settings_widget.h"
#include "settings_catalogue.h"
#include "translation_settings_widget.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Simplifying comes last: it trims the ends and folds runs of whitespace, line breaks included, so
// a plain text is a single line. The index relies on that when it joins texts with line breaks.
QString plain(QString text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    text.remove(tags);
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    return text.simplified();
}

// Lower case, and "ё" found as "е": people type either.
QString folded(const QString &text)
{
    // Lowering first turns the capital letter into the small one, so a single replacement covers
    // both. Queries and indexed texts must both pass through here, or they would not match.
    QString s = text.toLower();
    s.replace(QChar(0x0451), QChar(0x0435));
    return s;
}

// The tab widget whose page `c` is, or null.
QTabWidget *tabs_of_page(const QWidget *c)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent. For a page of a stack that stands alone the last cast gives null.
    const QWidget *p = c->parentWidget();
    if (!p || !qobject_cast<const QStackedWidget *>(p))
        return nullptr;
    return qobject_cast<QTabWidget *>(p->parentWidget());
}

// The tab titles down to `w`, outermost first, and the outermost tab's place;
// empty when a tab on the way has been removed (its page waits for deletion).
QStringList page_path(const QWidget *w, int *order = nullptr)
{
    QStringList pages;
    for (const QWidget *c = w; c; c = c->parentWidget())
        if (QTabWidget *t = tabs_of_page(c)) {
            const int i = t->indexOf(const_cast<QWidget *>(c));
            if (i < 0)
                return QStringList();
            pages.prepend(plain(t->tabText(i)));
            if (order)
                *order = i;
        }
    return pages;
}

// A tree view the widget sits in as (part of) an index widget: the view and
// the index widget.
QTreeView *tree_of(const QWidget *w, QWidget **index_widget)
{
    // The walk starts at the widget itself, since it may be the index widget. An index widget is a
    // direct child of the viewport, which rules out other children of the view such as its
    // headers. Without a tree, the output pointer is left as it was.
    for (const QWidget *c = w; c && c->parentWidget(); c = c->parentWidget()) {
        QWidget *p = c->parentWidget();
        if (auto *view = qobject_cast<QTreeView *>(p->parentWidget()))
            if (p == view->viewport()) {
                *index_widget = const_cast<QWidget *>(c);
                return view;
            }
    }
    return nullptr;
}

// Walks the whole model depth first and records which cell each index widget stands in, because Qt
// offers the lookup only from cell to widget. Child rows are looked for under column 0. Persistent
// indexes follow their cells when rows are inserted or moved.
void map_index_widgets(QTreeView *view, const QModelIndex &parent, QHash<QWidget *, QPersistentModelIndex> &out)
{
    const QAbstractItemModel *model = view->model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        for (int c = 0; c < model->columnCount(parent); ++c) {
            const QModelIndex index = model->index(r, c, parent);
            if (QWidget *w = view->indexWidget(index))
                out.insert(w, index);
        }
        const QModelIndex first = model->index(r, 0, parent);
        if (model->hasChildren(first))
            map_index_widgets(view, first, out);
    }
}

QModelIndex index_of_widget(QTreeView *view, QWidget *index_widget)
{
    QHash<QWidget *, QPersistentModelIndex> map;
    if (view->model())
        map_index_widgets(view, QModelIndex(), map);
    // A widget the view no longer knows gives an invalid index, which callers have to check for.
    return map.value(index_widget);
}

// What a cell shows: its text, or the text of the label in it.
QString cell_text(const QTreeView *view, const QModelIndex &index)
{
    if (!index.isValid())
        return QString();
    QString text = index.data().toString();
    if (text.isEmpty())
        if (auto *label = qobject_cast<const QLabel *>(view->indexWidget(index)))
            text = label->text();
    return plain(text);
}

// A schema text as the window shows it and in both languages, without markup.
struct Texts {
    QString shown, ru, en;
};

Texts numbered(Texts t, int n)
{
    for (QString *s : {&t.shown, &t.ru, &t.en})
        if (s->contains(QLatin1String("%1")))
            *s = s->arg(n);
    return t;
}

// The schema's sources repeat (every scenario, every transmitted parameter):
// each is translated once per index.
class SchemaTexts
{
public:
    explicit SchemaTexts(const SettingsIndex::OtherLanguage &other) : other_(other) {}

    Texts of(const char *source)
    {
        if (!source)
            return Texts();
        auto found = cache_.constFind(source);
        if (found != cache_.constEnd())
            return *found;
        Texts t;
        const QString ru = QString::fromUtf8(source);
        const QString shown = schema_text(source);
        // In English the catalogue answered; in Russian the lookup just made
        // taught the window's translator the English.
        const QString en = shown != ru ? shown : other_ ? other_(ru) : QString();
        t.shown = plain(shown);
        t.ru = plain(ru);
        t.en = plain(en);
        return *cache_.insert(source, t);
    }

private:
    const SettingsIndex::OtherLanguage &other_;
    QHash<const char *, Texts> cache_;
};

// Adds each text once.
void add_texts(QStringList &into, std::initializer_list<QString> texts)
{
    for (const QString &text : texts)
        if (!text.isEmpty() && !into.contains(text))
            into << text;
}

bool same_field(const SettingField &a, const SettingField &b)
{
    return a.id() == b.id() && a.sub() == b.sub() && a.offset() == b.offset();
}

// The frame that marks a found setting for a moment.
class FlashFrame : public QWidget
{
public:
    // The frame is a child of its target and deletes itself when the fade ends, so nobody has to
    // keep the pointer; if the target goes first, it takes the frame along. Its size is taken
    // once, so it does not follow a later resize.
    explicit FlashFrame(QWidget *target) : QWidget(target)
    {
        setObjectName(QStringLiteral("search_highlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Over the field, never hiding it: the pages' style sheets paint widgets white.
        setAttribute(Qt::WA_NoSystemBackground);
        setStyleSheet(QStringLiteral("background: transparent;"));
        setGeometry(target->rect());
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(255);
        fade->setEndValue(0);
        fade->setDuration(1600);
        // The fade starts slowly to keep the frame noticeable: halfway, at 800 ms, the eased
        // progress is 0.25 and the alpha still about 191 of 255.
        fade->setEasingCurve(QEasingCurve::InQuad);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            alpha_ = v.toInt();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        fade->start();
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 140, 0, alpha_), 2.5));
        p.setBrush(QColor(255, 200, 0, alpha_ / 4));
        // Half of the 2.5 pen lies outside the path, so the inset of 1.5 keeps the outline from
        // being clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }

private:
    int alpha_ = 255;
};

} // namespace

QList<QWidget *> SettingsIndex::setting_widgets(const QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (qobject_cast<line_edit_widget *>(w) || qobject_cast<check_edit_widget *>(w)
            || qobject_cast<combo_widget *>(w))
            out << w;
    return out;
}

// Label and tooltip come back as the widget holds them, possibly with markup, so callers strip
// them. On false, none of the outputs has been written.
bool SettingsIndex::describe(const QWidget *w, SettingField *field, int *width, QString *label, QString *tooltip)
{
    if (auto *l = qobject_cast<const line_edit_widget *>(w)) {
        *field = l->field();
        *width = l->field_width();
        *label = l->label_text();
        *tooltip = l->tooltip_text();
    } else if (auto *c = qobject_cast<const check_edit_widget *>(w)) {
        *field = c->field();
        *width = c->field_width();
        *label = c->label_text();
        *tooltip = c->tooltip_text();
    } else if (auto *b = qobject_cast<const combo_widget *>(w)) {
        *field = b->field();
        *width = b->field_width();
        *label = b->label_text();
        *tooltip = b->tooltip_text();
    } else {
        return false;
    }
    return true;
}

void SettingsIndex::build(const Sources &sources)
{
    entries_.clear();
    if (!sources.data)
        return;
    const TDeviceCaps caps = sources.data->caps();
    const bool english = sources.english && sources.english();
    SchemaTexts texts(sources.other);

    // Where each page is: its tab, titles and place among the tabs (-1: not shown).
    struct Place {
        QWidget *widget = nullptr;
        QStringList titles;
        int order = -1;
    };
    QHash<int, Place> places;
    auto place_of = [&](SettingsPage page) -> const Place & {
        auto found = places.find(int(page));
        if (found != places.end())
            return *found;
        Place p;
        p.widget = sources.page ? sources.page(page) : nullptr;
        if (p.widget) {
            int order = -1;
            p.titles = page_path(p.widget, &order);
            if (!p.titles.isEmpty())
                p.order = order;
        }
        return *places.insert(int(page), p);
    };

    // The entries in record order, then grouped as the pages show them: by
    // page, and a section's fields together (a server's address, identifier
    // and PIN live in three records).
    struct Placed {
        int page = 0, section = 0;
        SettingsSearchEntry entry;
    };
    QVector<Placed> placed;
    QHash<QPair<int, QString>, int> sections;
    QSet<quint64> seen;

    each_used_setting(caps, [&](const TSettingAt &at) {
        const TRecordLayout *layout = record_layout(at.id);
        if (!layout || layout->page == SettingsPage::None)
            return;
        const Place where = place_of(layout->page);
        if (where.order < 0)
            return;
        const int instance = record_instance(*layout, at.id, at.sub);
        const QString section = numbered(texts.of(layout->section), instance + 1).shown;
        const bool parameter_row = layout->index == RecordIndex::Parameter;
        const TParamInfo *param = parameter_row ? find_param(at.sub) : nullptr;
        if (parameter_row && !param)
            return;
        // Sections in the order the page shows them: the schema lists each
        // page's records in that order, instances by their number.
        const QPair<int, QString> section_key(where.order, section);
        if (!sections.contains(section_key)) {
            int count = 0;
            const int table_index = int(layout - record_layouts(&count));
            sections.insert(section_key, table_index * 0x10000 + instance);
        }
        for (int i = 0; i < layout->field_count; ++i) {
            const TRecordField &f = layout->fields[i];
            if (!f.shown_for(caps, instance))
                continue;
            const quint64 key = (quint64(at.id) << 32) | (quint64(at.sub) << 16) | f.offset;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            SettingsSearchEntry e;
            e.page = where.widget;
            e.build = sources.build;
            e.pages = where.titles;
            e.section = section;
            e.field = SettingField(sources.data, at.id, at.sub, f.offset);
            e.width = f.width;
            e.layout = layout;
            e.layout_field = &f;
            const Texts label = numbered(texts.of(f.label), instance + 1);
            const Texts tooltip = texts.of(f.tooltip);
            QStringList haystack, more;
            if (parameter_row) {
                // A cell of the transmission grid, named by its parameter and
                // the heading of its column (the field's label). The headings
                // rank with the tooltips: as names, "трек" would find every
                // cell of the grid before the track page.
                const QString ru = QString::fromUtf8(param->name_ru), en = QString::fromUtf8(param->name_en);
                e.label = (english ? en : ru) + QStringLiteral(" (") + label.shown + QLatin1Char(')');
                add_texts(haystack, {english ? en : ru, english ? ru : en});
                add_texts(more, {e.label, label.ru, label.en});
            } else {
                e.label = label.shown;
                add_texts(haystack, {label.shown, label.ru, label.en});
            }
            if (e.label.isEmpty())
                e.label = tooltip.shown;
            if (e.label.isEmpty())
                e.label = setting_name(*layout, f, at.id, at.sub);
            if (!parameter_row)
                add_texts(haystack, {e.label});
            e.label_end = folded(haystack.join(QLatin1Char('\n'))).size();
            add_texts(more, {tooltip.ru, tooltip.en});
            haystack += more;
            e.haystack = folded(haystack.join(QLatin1Char('\n')));
            placed.append({where.order, sections.value(section_key), e});
        }
    });
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return a.page != b.page ? a.page < b.page : a.section < b.section;
    });
    entries_.reserve(placed.size());
    for (const Placed &p : qAsConst(placed))
        entries_ << p.entry;
}

// Each word may match anywhere, even inside a longer word, and in any order, but all must be
// present. A blank query finds nothing rather than everything.
QVector<int> SettingsIndex::find(const QString &text, int limit) const
{
    QVector<int> hits;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = folded(text).split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return hits;
    QVector<int> by_tooltip;
    // Only name hits count towards the limit here. With a limit of 3, two name hits and five
    // tooltip hits, the result is both name hits and the first tooltip hit.
    for (int i = 0; i < entries_.size() && (limit < 0 || hits.size() < limit); ++i) {
        const SettingsSearchEntry &e = entries_[i];
        bool all = true, in_label = true;
        for (const QString &w : words) {
            const int at = e.haystack.indexOf(w);
            if (at < 0) {
                all = false;
                break;
            }
            // The names come first in the haystack, so a first occurrence past their end means
            // that they lack the word. One such word is enough to put the entry in the second
            // group.
            in_label = in_label && at < e.label_end;
        }
        if (all && in_label)
            hits << i;
        else if (all)
            by_tooltip << i;
    }
    for (int i = 0; i < by_tooltip.size() && (limit < 0 || hits.size() < limit); ++i)
        hits << by_tooltip[i];
    return hits;
}

QString SettingsIndex::page_text(const SettingsSearchEntry &e)
{
    QStringList parts = e.pages;
    if (!e.section.isEmpty())
        parts << e.section;
    return parts.join(QStringLiteral(" › "));
}

namespace {

// Makes current every tab and stacked page that holds `w`, outermost first:
// an inner page is only laid out once the outer one shows.
void open_pages_around(QWidget *w)
{
    QList<QWidget *> chain;
    for (QWidget *c = w; c; c = c->parentWidget())
        chain.prepend(c);
    for (QWidget *c : qAsConst(chain)) {
        // Tab pages are switched through the tab widget, so that its tab bar follows; only a stack
        // that stands alone is switched directly.
        if (QTabWidget *t = tabs_of_page(c))
            t->setCurrentWidget(c);
        else if (auto *stack = qobject_cast<QStackedWidget *>(c->parentWidget()))
            stack->setCurrentWidget(c);
    }
}

// Brings `w` into view in every tab, tree and scroll area around it.
void scroll_into_view(QWidget *w)
{
    open_pages_around(w);
    QWidget *index_widget = nullptr;
    if (QTreeView *view = tree_of(w, &index_widget)) {
        const QModelIndex index = index_of_widget(view, index_widget);
        if (index.isValid()) {
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                view->expand(p);
            view->scrollTo(index);
            // A row taller than the view (a page of many fields in one row):
            // scrolled by pixels to the field itself.
            view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            // Each pass measures again, since scrolling can change the layout. In a viewport 400
            // high, a field 20 high with its top at 690 moves the bar by 690 - 190 = 500, which
            // centres it. The fixed count ends the loop for a field that cannot fit, such as one
            // wider than the view.
            for (int pass = 0; pass < 3; ++pass) {
                QWidget *viewport = view->viewport();
                const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
                if (viewport->rect().contains(r) || r.height() > viewport->height())
                    break;
                QScrollBar *bar = view->verticalScrollBar();
                bar->setValue(bar->value() + r.top() - (viewport->height() - r.height()) / 2);
            }
        }
    }
    // Works from the innermost scroll area outwards, leaving a margin of 20 pixels at the sides
    // and 40 above and below where there is room.
    for (QWidget *c = w->parentWidget(); c; c = c->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(c))
            if (area->widget() && area->widget()->isAncestorOf(w))
                area->ensureWidgetVisible(w, 20, 40);
}

// A widget a page shows now: not one given back by the transmission grid, nor
// the index widget a tree replaced, both waiting for deletion.
bool shown_by_its_page(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<TranslationSettingsWidget *>(p))
            return false;
    QWidget *index_widget = nullptr;
    QTreeView *view = tree_of(w, &index_widget);
    return !view || index_of_widget(view, index_widget).isValid();
}

// The setting widget under `root` bound to the field.
QWidget *bound_widget(const QWidget *root, const SettingField &field)
{
    for (QWidget *w : SettingsIndex::setting_widgets(root)) {
        SettingField f;
        int width = 0;
        QString label, tooltip;
        if (SettingsIndex::describe(w, &f, &width, &label, &tooltip) && same_field(f, field) && shown_by_its_page(w))
            return w;
    }
    return nullptr;
}

// A cell of the transmission grid, its row built by scrolling to it.
QWidget *transmission_cell(const QWidget *page, const SettingField &field)
{
    for (TranslationSettingsWidget *table : page->findChildren<TranslationSettingsWidget *>()) {
        for (const TranslationSettingsWidget::Row &row : table->rows()) {
            if (!row.id || row.id != field.sub())
                continue;
            for (int c = 0; c < 3; ++c) {
                const TCheckEditParams &p = row.column[c];
                if ((p.has_check || p.has_spin) && same_field(p.storage, field)) {
                    open_pages_around(table);
                    table->show_row(row.id);
                    return table->cell(row.id, c + 1);
                }
            }
        }
    }
    return nullptr;
}

// The top-level row of a tree whose first cell shows `number` (a scenario's row).
QModelIndex numbered_row(const QTreeView *view, int number)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return QModelIndex();
    const QString text = QString::number(number);
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex first = model->index(r, 0);
        if (cell_text(view, first) == text)
            return first;
    }
    return QModelIndex();
}

// The widget of a scenario's row that shows the field: its condition editor
// for a part of the condition. The page builds a row once it is scrolled into
// view, so the row is scrolled to first.
QWidget *scenario_field(const QWidget *page, const SettingsSearchEntry &e, int instance)
{
    const bool condition = e.layout_field->editor == FieldEditor::Scenario;
    for (QTreeView *view : page->findChildren<QTreeView *>()) {
        const QModelIndex row = numbered_row(view, instance + 1);
        if (!row.isValid())
            continue;
        view->scrollTo(row, QAbstractItemView::PositionAtTop);
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            QWidget *cell = view->indexWidget(row.sibling(row.row(), c));
            if (!cell)
                continue;
            if (condition) {
                auto *editor = qobject_cast<scenario_widget *>(cell);
                if (!editor)
                    editor = cell->findChild<scenario_widget *>();
                if (editor)
                    return editor;
            } else if (QWidget *w = bound_widget(cell, e.field)) {
                return w;
            }
        }
    }
    return nullptr;
}

// The widget that shows the entry's field, built first when its page builds
// rows as they come into view.
QWidget *widget_of(const SettingsSearchEntry &e)
{
    QWidget *page = e.page;
    if (!page || !e.layout || !e.layout_field || page_path(page).isEmpty())
        return nullptr;
    open_pages_around(page);
    // Shown, it fills itself; a hidden window's page is filled here.
    if (e.build)
        e.build(page);
    const int instance = record_instance(*e.layout, e.field.id(), e.field.sub());
    if (e.layout->index == RecordIndex::Parameter)
        return transmission_cell(page, e.field);
    if (e.layout->page == SettingsPage::Scenarios)
        return scenario_field(page, e, instance);
    if (e.layout_field->editor == FieldEditor::UsePin) {
        for (ServerSettingsWidget *server : page->findChildren<ServerSettingsWidget *>())
            if (server->server() == instance && shown_by_its_page(server))
                return server->use_pin();
        return nullptr;
    }
    return bound_widget(page, e.field);
}

} // namespace

QWidget *SettingsIndex::reveal(const SettingsSearchEntry &e)
{
    QWidget *w = e.widget;
    if (!w)
        w = widget_of(e);
    if (!w)
        return nullptr;
    scroll_into_view(w);
    return w;
}

void SettingsIndex::flash(QWidget *w)
{
    if (!w)
        return;
    // By name: without a meta-object of its own a FlashFrame would match every child widget.
    for (QWidget *old : w->findChildren<QWidget *>(QStringLiteral("search_highlight"), Qt::FindDirectChildrenOnly))
        delete old;
    new FlashFrame(w);
}

// --- The search field ---

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

SettingsSearchBox::SettingsSearchBox(SettingsIndex::Sources sources, QWidget *parent)
    : QWidget(parent), sources_(std::move(sources))
{
    setObjectName(QStringLiteral("settings_search"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("settings_search_field"));
    edit_->setClearButtonEnabled(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    // Over the pages, under the field.
    list_ = new QListWidget(parent ? parent : this);
    list_->setObjectName(QStringLiteral("settings_search_hits"));
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->hide();
    connect(edit_, &QLineEdit::textEdited, this, &SettingsSearchBox::show_hits);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            list_->hide();
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        const int row = list_->currentRow();
        open_hit(row < 0 ? 0 : row);
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { open_hit(list_->row(item)); });
    edit_->installEventFilter(this);
    retranslate();
}

void SettingsSearchBox::retranslate()
{
    edit_->setPlaceholderText(tr("Поиск настройки (Ctrl+F)"));
    edit_->setToolTip(tr("Найти настройку по названию или подсказке, на русском или английском"));
}

// The list items store positions in the index, so both are cleared together. Nothing is rebuilt
// until the next use.
void SettingsSearchBox::invalidate()
{
    dirty_ = true;
    index_.clear();
    list_->clear();
    list_->hide();
}

const SettingsIndex &SettingsSearchBox::index()
{
    ensure_index();
    return index_;
}

void SettingsSearchBox::ensure_index()
{
    if (!dirty_)
        return;
    dirty_ = false;
    index_.build(sources_);
}

void SettingsSearchBox::start()
{
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
    // Taking the focus already builds the index through the event filter; this call covers a field
    // that had the focus before.
    ensure_index();
    if (!edit_->text().isEmpty())
        show_hits(edit_->text());
}

// The list must already hold its items, since their count sets its height: 300 hits show as 14
// rows, the rest by scrolling. The width is at least 520 unless the host's right edge is nearer,
// so a field at x = 500 in a host 900 wide gets 400.
void SettingsSearchBox::place_list()
{
    QWidget *host = list_->parentWidget();
    const QPoint below = edit_->mapTo(host, QPoint(0, edit_->height()));
    const int width = qMax(edit_->width(), 520);
    const int rows = qMin(list_->count(), 14);
    const int row_height = qMax(list_->sizeHintForRow(0), fontMetrics().height() + 4);
    list_->setGeometry(below.x(), below.y(), qMin(width, host->width() - below.x()),
                       rows * row_height + 2 * list_->frameWidth() + 2);
    list_->raise();
}

void SettingsSearchBox::show_hits(const QString &text)
{
    ensure_index();
    list_->clear();
    if (text.trimmed().isEmpty()) {
        list_->hide();
        return;
    }
    const QVector<int> hits = index_.find(text, 300);
    for (int i : hits) {
        const SettingsSearchEntry &e = index_.entries().at(i);
        auto *item = new QListWidgetItem(e.label + QStringLiteral("   —   ") + SettingsIndex::page_text(e), list_);
        // The position in the index, which differs from the row in the list.
        item->setData(Qt::UserRole, i);
        item->setToolTip(SettingsIndex::page_text(e));
    }
    if (hits.isEmpty()) {
        auto *item = new QListWidgetItem(tr("Ничего не найдено"), list_);
        // Without flags the item is disabled, and open_hit() refuses it. This matters because it
        // stores no position, which would read as 0, the first entry.
        item->setFlags(Qt::NoItemFlags);
    } else {
        // Makes the first hit current, so Enter opens it without any arrow key.
        list_->setCurrentRow(0);
    }
    place_list();
    list_->show();
}

bool SettingsSearchBox::open_hit(int row)
{
    QListWidgetItem *item = list_->item(row);
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return false;
    const int i = item->data(Qt::UserRole).toInt();
    if (i < 0 || i >= index_.entries().size())
        return false;
    // A copy, because a handler of about_to_jump() may invalidate the index and with it the entry.
    const SettingsSearchEntry e = index_.entries().at(i);
    list_->hide();
    emit about_to_jump();
    QWidget *w = SettingsIndex::reveal(e);
    if (!w)
        return false;
    // Placed once the pages just opened are laid out.
    QPointer<QWidget> target = w;
    // Queued, so pending layout can settle before the second reveal. The guarded pointer covers a
    // widget deleted meanwhile, and the call is dropped if this box is destroyed. The new entry
    // carries only the widget, so a table cell is scrolled to directly. The flash comes after
    // jumped() has been emitted.
    QMetaObject::invokeMethod(this, [target] {
        if (!target)
            return;
        SettingsSearchEntry again;
        again.widget = target;
        SettingsIndex::reveal(again);
        SettingsIndex::flash(target);
    }, Qt::QueuedConnection);
    emit jumped(w);
    return true;
}

void SettingsSearchBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Keys stay in the field while the list is steered from here. Up and Down stop at the ends instead
// of wrapping: Up on row 0 stays at 0. Escape is taken only while the list shows, so otherwise it
// goes on to the field as usual. Focus events are acted on but passed along, since the field needs
// them itself.
bool SettingsSearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int n = list_->count();
        if (list_->isVisible() && n > 0 && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            list_->setCurrentRow(qBound(0, list_->currentRow() + step, n - 1));
            return true;
        }
        if (key->key() == Qt::Key_Escape && list_->isVisible()) {
            list_->hide();
            return true;
        }
    } else if (watched == edit_ && event->type() == QEvent::FocusIn) {
        ensure_index();
    } else if (watched == edit_ && event->type() == QEvent::FocusOut) {
        list_->hide();
    }
    return QWidget::eventFilter(watched, event);
}
