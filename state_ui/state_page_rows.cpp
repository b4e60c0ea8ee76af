#include "state_page_rows.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "usb_handler.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>

namespace state_pages {

namespace {

QString optional_text(const char *text)
{
    return text ? tr_main(text) : QString();
}

TStateItemDescr descr(const StatePageContext &ctx, int slot, quint8 type, qint32 kind, const char *on_text,
                      const char *off_text, quint16 text_length)
{
    TStateItemDescr d;
    d.kind = kind;
    d.slot = slot;
    d.valid = ctx.device_online;
    d.on_text = optional_text(on_text);
    d.off_text = optional_text(off_text);
    d.no_data_text = QString::fromLatin1(kNoData);
    d.text_length = text_length;
    d.type = type;
    return d;
}

} // namespace

State_item *label_item(const QString &text)
{
    auto *item = new State_item(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

State_item *param_item(const StatePageContext &ctx, quint16 id, qint32 kind, const char *on_text,
                       const char *off_text, quint16 text_length)
{
    const TParamInfo *p = find_param(id);
    // The id must be in the dictionary and have a store slot; a negative slot marks a parameter
    // that cannot back a value cell. The assertion checks this in debug builds.
    Q_ASSERT(p && p->slot >= 0);
    auto *item = new State_item(ctx.data, descr(ctx, p->slot, p->type, kind, on_text, off_text, text_length));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

State_item *slot_item(const StatePageContext &ctx, int slot, quint8 type, qint32 kind, const char *on_text,
                      const char *off_text)
{
    auto *item = new State_item(ctx.data, descr(ctx, slot, type, kind, on_text, off_text, 0));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QList<QStandardItem *> value_row(const QString &label, State_item *value, const QString &unit)
{
    return {label_item(label), value, label_item(unit)};
}

QList<QStandardItem *> section_row(const QString &heading)
{
    // Three cells, as in value_row(), so headings and values at the same level share their
    // columns.
    return {label_item(heading), label_item(QString()), label_item(QString())};
}

QList<QStandardItem *> blank_row(int cells)
{
    QList<QStandardItem *> row;
    for (int i = 0; i < cells; ++i)
        row.append(label_item(QString()));
    return row;
}

QPushButton *command_button(const StatePageContext &ctx, ERequest id, int number, QWidget *parent,
                            const QString &subject)
{
    const TRequest &r = request_info(id);
    auto *button = new QPushButton(tr_main(r.button), parent);
    button->setAutoFillBackground(true);
    button->setProperty(kNeedsDeviceProperty, true);
    usb_handler *engine = ctx.engine;
    if (!engine)
        return button;
    const char *question = ctx.confirm ? r.question : nullptr;
    // The subject without the colon its row label ends with.
    QString what = subject.trimmed();
    if (what.endsWith(QLatin1Char(':')))
        what.chop(1);
    const auto confirm = ctx.confirm;
    QObject::connect(button, &QPushButton::clicked, engine, [engine, id, number, confirm, question, what] {
        if (question) {
            QString text = tr_main(question);
            if (text.contains(QLatin1String("%2")))
                text = text.arg(QStringLiteral("%1"), what);  // %1 stays for the device
            if (!confirm(text))
                return;
        }
        engine->request(id, number);
        engine->on_irq();
    }, Qt::DirectConnection);
    return button;
}

QWidget *switch_buttons(const StatePageContext &ctx, ERequest on, ERequest off, int number)
{
    auto *box = new QWidget(ctx.page_parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(command_button(ctx, on, number, box));
    layout->addWidget(command_button(ctx, off, number, box));
    return box;
}

// The model belongs to ctx.model_owner, since setModel() does not take ownership. The context is
// kept by reference and read again in finish(), so it must outlive the builder.
PageBuilder::PageBuilder(QTreeView *view, const StatePageContext &ctx)
    : view_(view), ctx_(ctx), model_(new QStandardItemModel(ctx.model_owner))
{
    view_->setModel(model_);
}

void PageBuilder::append(const QList<QStandardItem *> &row, QStandardItem *parent)
{
    if (parent)
        parent->appendRow(row);
    else
        model_->appendRow(row);
}

namespace {

// Cells a short row leaves out would take the model's default flags, editable
// among them: every row gets an inert cell in each column of its level.
void fill_short_rows(QStandardItemModel *model, QStandardItem *parent)
{
    const int rows = parent ? parent->rowCount() : model->rowCount();
    // The column count of a level is that of its widest row. With rows of three cells and one
    // cell, the short row gets fillers in columns 1 and 2.
    const int columns = parent ? parent->columnCount() : model->columnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            QStandardItem *item = parent ? parent->child(r, c) : model->item(r, c);
            if (item)
                continue;
            if (parent)
                parent->setChild(r, c, label_item(QString()));
            else
                model->setItem(r, c, label_item(QString()));
        }
        // Only the first cell is descended into, because child rows hang from column 0. Each level
        // is filled to its own width, independent of its parent's.
        QStandardItem *first = parent ? parent->child(r, 0) : model->item(r, 0);
        if (first && first->hasChildren())
            fill_short_rows(model, first);
    }
}

} // namespace

void PageBuilder::finish(bool hide_header)
{
    fill_short_rows(model_, nullptr);
    // State cells only show; nothing opens an editor on them.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An item has a valid index only once it is in the model, so this runs after all rows are
    // appended. The view takes ownership of each widget.
    for (const auto &w : qAsConst(widgets_))
        view_->setIndexWidget(model_->indexFromItem(w.first), w.second);
    view_->setStyle(fusion_style());
    QHeaderView *header = view_->header();
    if (hide_header)
        header->hide();
    header->setStretchLastSection(false);
    // Sized to the contents once; afterwards a column only grows (see
    // repaint_on_state_pass), so values are never cut and buttons stay put.
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Done after the widgets and the style are set, as both affect the width a column asks for.
    header->resizeSections(QHeaderView::ResizeToContents);
    view_->setAnimated(true);
    // The model serves as the connection's context, so the refresh ends when the model is
    // destroyed.
    repaint_on_state_pass(ctx_, view_, model_);
}

QStyle *fusion_style()
{
    // QWidget::setStyle() does not take ownership, so one instance can serve every view. The
    // application object owns it, and the QPointer turns null once it is deleted, which makes the
    // next call create a new one.
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void widen_to_contents(QTreeView *view)
{
    QHeaderView *header = view->header();
    for (int section = 0; section < header->count(); ++section) {
        // QTreeView keeps its override protected; the base class offers it.
        const int wanted = qMax(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(section),
                                header->sectionSizeHint(section));
        // With a section 80 wide, contents needing 95 and a header needing 60, the section grows
        // to 95. If the contents later need 40, it stays at 95.
        if (wanted > header->sectionSize(section))
            header->resizeSection(section, wanted);
    }
}

void repaint_on_state_pass(const StatePageContext &ctx, QTreeView *view, QObject *context)
{
    // Values are read when painted: a repaint of the visible cells is the whole
    // refresh, with a column widened where a new value would not fit.
    QPointer<QTreeView> guarded(view);
    // The context object and the view can have different lifetimes, hence the guarded pointer.
    // Measuring columns is skipped for a hidden view; it is caught up on the first pass after the
    // view is shown.
    auto repaint = [guarded] {
        if (guarded && guarded->isVisible())
            widen_to_contents(guarded);
        if (guarded)
            guarded->viewport()->update();
    };
    // Through the window when there is one: a connection to the engine's own
    // signal, made and dropped with every page rebuild, races its emissions.
    if (ctx.on_state_pass)
        ctx.on_state_pass(context, repaint);
    else if (ctx.engine)
        QObject::connect(ctx.engine, &usb_handler::state_updated, context, repaint);
}

} // namespace state_pages
