/*
 * Builds a searchable list of the settings shown on a tab widget's pages and jumps to a chosen
 * one. The index turns each setting widget and each transmission-table cell into an entry with
 * lower-cased texts; a query is matched against these, and hits are passed around as positions in
 * the entry list. The search box owns one index, builds it on first use after the pages change,
 * and fills its hit list from it. Opening a hit switches tabs, expands tree rows and scrolls, then
 * repeats the scroll from the event loop and flashes a frame over the field. Positions hold only
 * until the next build or clear, so the hit list is emptied together with the index.
 */
#include "settings_search.h"

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "line_edit_widget.h"
#include "param_dictionary.h"
#include "translation_settings_widget.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QVariantAnimation>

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

// The tab titles from `root` down to `w`, outermost first.
QStringList page_path(const QWidget *w, const QWidget *root)
{
    QStringList pages;
    for (const QWidget *c = w; c && c != root; c = c->parentWidget())
        if (QTabWidget *t = tabs_of_page(c)) {
            // A page taken out of its tab widget stays a child of the inner stack but has index
            // -1; it then adds no title.
            const int i = t->indexOf(const_cast<QWidget *>(c));
            if (i >= 0)
                pages.prepend(plain(t->tabText(i)));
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

// A bold title label of the group the widget is in ("Настройки сервера 1").
QString group_title(const QWidget *w)
{
    // Looks only among the direct children of the widget's parent, so a title placed one level
    // further out is not found.
    const QWidget *p = w->parentWidget();
    if (!p)
        return QString();
    for (const QObject *o : p->children())
        if (auto *label = qobject_cast<const QLabel *>(o))
            if (label->text().startsWith(QLatin1String("<b>")))
                return plain(label->text());
    return QString();
}

void add_texts(QStringList &into, const QString &text, const SettingsIndex::OtherLanguage &other)
{
    const QString p = plain(text);
    if (p.isEmpty())
        return;
    into << p;
    // The lookup gets the raw text, markup included; only its answer is stripped. An unset
    // function or an empty answer leaves just the first language.
    const QString o = other ? other(text) : QString();
    if (!o.isEmpty())
        into << plain(o);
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

// Goes page by page: first the setting widgets outside transmission tables, then the tables from
// their row descriptions. Entries therefore stand in tab order, which find() keeps within each
// group of hits. A rebuild changes positions, so those taken earlier must be dropped.
void SettingsIndex::build(QTabWidget *tabs, const OtherLanguage &other)
{
    entries_.clear();
    // Scenario rows are built as they are seen; a search needs them all.
    for (QTreeView *view : tabs->findChildren<QTreeView *>())
        if (view->model())
            for (QObject *page : view->model()->findChildren<QObject *>(QStringLiteral("scenarios_page")))
                QMetaObject::invokeMethod(page, "build_all", Qt::DirectConnection);
    // One map per tree, made when its first widget is met; otherwise the whole model would be
    // walked again for each widget in it.
    QHash<QTreeView *, QHash<QWidget *, QPersistentModelIndex>> index_widgets;
    for (int t = 0; t < tabs->count(); ++t) {
        QWidget *page = tabs->widget(t);
        for (QWidget *w : setting_widgets(page)) {
            SettingsSearchEntry e;
            QString tooltip;
            describe(w, &e.field, &e.width, &e.label, &tooltip);
            bool in_table = false;
            for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget())
                in_table = in_table || qobject_cast<TranslationSettingsWidget *>(p);
            if (in_table)
                continue;  // the table's rows are indexed from its description below
            // Widgets of pages just rebuilt wait for deletion: a tab removed, a
            // tree's old index widgets. They are no setting of the pages shown.
            bool stale = false;
            // Every level up to the outer tabs is checked, because a valid inner tab can itself
            // sit in a removed page.
            for (QWidget *c = w; c && c != tabs && !stale; c = c->parentWidget())
                if (QTabWidget *t = tabs_of_page(c))
                    stale = t->indexOf(c) < 0;
            if (stale)
                continue;
            e.label = plain(e.label);
            e.widget = w;
            e.pages = page_path(w, tabs);
            QStringList names;  // the row's and the column's names, for a cell of a table
            QWidget *index_widget = nullptr;
            if (QTreeView *view = tree_of(w, &index_widget)) {
                auto found = index_widgets.find(view);
                if (found == index_widgets.end()) {
                    found = index_widgets.insert(view, {});
                    if (view->model())
                        map_index_widgets(view, QModelIndex(), *found);
                }
                const QModelIndex index = found->value(index_widget);
                // The view has no cell for this widget, as with an index widget that was replaced
                // and awaits deletion.
                if (!index.isValid())
                    continue;
                if (index.parent().isValid())
                    e.section = cell_text(view, index.parent().sibling(index.parent().row(), 0));
                if (index.isValid() && index.column() > 0) {
                    // A row named in its first cell ("Геозона 1:", a scenario's number),
                    // a column named in the heading row.
                    const QString row_name = cell_text(view, index.sibling(index.row(), 0));
                    if (e.section.isEmpty())
                        e.section = row_name;
                    // Row 0 serves as the heading row, so its own cells take no name from it. An
                    // unlabelled cell in row 2, column 3 is labelled from row 0, column 3, and the
                    // text of row 2, column 0 becomes searchable as part of its name.
                    if (e.label.isEmpty() && index.row() > 0) {
                        const QModelIndex heading = view->model()->index(0, index.column(), index.parent());
                        e.label = cell_text(view, heading);
                        names << row_name;
                    }
                }
            }
            // Repeated groups (servers, SIM cards) are told apart by their title.
            const QString group = group_title(w);
            // With section "A" and group "B" the result is "A › B"; without a section it is just
            // "B", and an equal title is not repeated.
            if (!group.isEmpty() && group != e.section)
                e.section = e.section.isEmpty() ? group : e.section + QStringLiteral(" › ") + group;
            if (e.label.isEmpty())
                e.label = plain(tooltip).section(QLatin1Char('\n'), 0, 0);
            if (e.label.isEmpty())
                continue;
            QStringList texts;
            add_texts(texts, e.label, other);
            for (const QString &name : qAsConst(names))
                add_texts(texts, name, other);
            // Measured on the folded text, as the haystack is folded too. With the names "Порт"
            // and "Port" the end is 4 + 1 + 4 = 9, and the tooltip starts at 10, after the
            // separator.
            e.label_end = folded(texts.join(QLatin1Char('\n'))).size();
            add_texts(texts, tooltip, other);
            // Query words are split at whitespace, so none can match across the line break between
            // two texts.
            e.haystack = folded(texts.join(QLatin1Char('\n')));
            entries_ << e;
        }
        for (TranslationSettingsWidget *table : page->findChildren<TranslationSettingsWidget *>()) {
            const QStringList pages = page_path(table, tabs);
            QString section;
            for (const TranslationSettingsWidget::Row &row : table->rows()) {
                // A row without an id is a heading: it names the section for the rows after it,
                // until the next heading.
                if (!row.id) {
                    section = plain(row.name);
                    continue;
                }
                // May be null for an id the dictionary does not know; the row is then found by its
                // own name and tooltip.
                const TParamInfo *info = find_param(row.id);
                for (int c = 0; c < 3; ++c) {
                    const TCheckEditParams &p = row.column[c];
                    if (!p.has_check && !p.has_spin)
                        continue;
                    SettingsSearchEntry e;
                    e.table = table;
                    e.row_id = row.id;
                    e.column = c + 1;
                    e.pages = pages;
                    e.section = section;
                    // The column heading tells the hits of one row apart in the list. It does not
                    // go into the searched texts.
                    e.label = row.name + QStringLiteral(" (") + plain(table->heading(c + 1)) + QLatin1Char(')');
                    QStringList texts;
                    texts << row.name;
                    if (info)
                        texts << QString::fromUtf8(info->name_ru) << QString::fromUtf8(info->name_en);
                    e.label_end = folded(texts.join(QLatin1Char('\n'))).size();
                    add_texts(texts, p.tooltip, other);
                    e.haystack = folded(texts.join(QLatin1Char('\n')));
                    e.field = p.storage;
                    e.width = p.value_type == 4 ? 4 : setting_value_width(p.value_type);
                    entries_ << e;
                }
            }
        }
    }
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

} // namespace

QWidget *SettingsIndex::reveal(const SettingsSearchEntry &e)
{
    QWidget *w = e.widget;
    if (e.table) {
        // The table's page first: its rows are laid out once it shows.
        open_pages_around(e.table);
        // The row must be shown before its cell is asked for, as the table makes row widgets only
        // when they are seen.
        e.table->show_row(e.row_id);
        w = e.table->cell(e.row_id, e.column);
    }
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

// The hit list is made a child of the parent, not of this box, because a child is clipped to its
// parent's area and the box is only as high as the field.
SettingsSearchBox::SettingsSearchBox(QTabWidget *tabs, SettingsIndex::OtherLanguage other, QWidget *parent)
    : QWidget(parent), tabs_(tabs), other_(std::move(other))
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
    // A click on a hit must leave the focus in the field: losing it hides the list.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->hide();
    // Sent for the user's edits only, so text set by code does not open the list. The textChanged
    // handler below also sees changes made by code and hides the list once the field is empty.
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
    // Reset before the build, so a call that arrives during it returns instead of starting a
    // second one, and an invalidate() during it still counts afterwards.
    dirty_ = false;
    index_.build(tabs_, other_);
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
