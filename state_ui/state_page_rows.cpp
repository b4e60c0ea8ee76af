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
    return {label_item(heading), label_item(QString()), label_item(QString())};
}

QList<QStandardItem *> blank_row(int cells)
{
    QList<QStandardItem *> row;
    for (int i = 0; i < cells; ++i)
        row.append(label_item(QString()));
    return row;
}

QPushButton *command_button(const StatePageContext &ctx, const char *text, void (usb_handler::*request)(),
                            QWidget *parent)
{
    auto *button = new QPushButton(tr_main(text), parent);
    button->setAutoFillBackground(true);
    if (ctx.engine) {
        QObject::connect(button, &QPushButton::clicked, ctx.engine, request, Qt::DirectConnection);
        QObject::connect(button, &QPushButton::clicked, ctx.engine, &usb_handler::on_irq, Qt::DirectConnection);
    }
    return button;
}

QPushButton *command_button(const StatePageContext &ctx, const char *text, std::function<void(usb_handler *)> request,
                            QWidget *parent)
{
    auto *button = new QPushButton(tr_main(text), parent);
    button->setAutoFillBackground(true);
    if (usb_handler *engine = ctx.engine) {
        QObject::connect(button, &QPushButton::clicked, engine, [engine, request] { request(engine); },
                         Qt::DirectConnection);
        QObject::connect(button, &QPushButton::clicked, engine, &usb_handler::on_irq, Qt::DirectConnection);
    }
    return button;
}

QWidget *switch_buttons(const StatePageContext &ctx, std::function<void(usb_handler *)> on,
                        std::function<void(usb_handler *)> off)
{
    auto *box = new QWidget(ctx.page_parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(command_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Вкл."), std::move(on), box));
    layout->addWidget(command_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Выкл."), std::move(off), box));
    return box;
}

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
    for (const auto &w : qAsConst(widgets_))
        view_->setIndexWidget(model_->indexFromItem(w.first), w.second);
    view_->setStyle(fusion_style());
    QHeaderView *header = view_->header();
    if (hide_header)
        header->hide();
    header->setStretchLastSection(false);
    for (int section = 0; section < 3 && section < model_->columnCount(); ++section)
        header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
    header->resizeSections(QHeaderView::ResizeToContents);
    view_->setAnimated(true);
    repaint_on_state_pass(ctx_, view_, model_);
}

QStyle *fusion_style()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void repaint_on_state_pass(const StatePageContext &ctx, QTreeView *view, QObject *context)
{
    if (!ctx.engine)
        return;
    // Values are read when painted: a repaint of the visible cells is the whole refresh.
    QPointer<QTreeView> guarded(view);
    QObject::connect(ctx.engine, &usb_handler::state_updated, context, [guarded] {
        if (guarded)
            guarded->viewport()->update();
    });
}

} // namespace state_pages
