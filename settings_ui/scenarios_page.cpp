// The scenarios page: one row per scenario with its number, its condition
// (scenario_widget) and the actions the device type can perform.
#include "settings_pages.h"

#include "scenario_widget.h"
#include "schema_widgets.h"

#include "device_data.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>
#include <QVBoxLayout>

#include <vector>

namespace {

using settings_pages::tr_main;


// QWidget::setStyle does not take ownership, so one style is shared by the views and parented to
// the application. The QPointer turns null if the application deletes it, and the next call then
// makes a new one.
QStyle *fusion_style()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}


// The actions a scenario's record holds, in the order the page shows them;
// those the device type lacks are left out.
QWidget *actions(const SettingsPageContext &ctx, quint16 sub)
{
    static const char *const kActions[] = {
        "call_phone",  "output_on",        "output_on_s",     "output_off",      "output_off_s",
        "ext_output_on", "ext_output_on_s", "ext_output_off", "ext_output_off_s", "sms_phone",
        "sms_text",    "photo",            "blinkers",        "open_doors",      "close_doors",
    };
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    for (const char *name : kActions) {
        if (QWidget *w = make_setting_widget(ctx.data, ctx.caps, setting_place("scenario", name, sub), box)) {
            settings_pages::refresh_with_pages(ctx, w);
            layout->addWidget(w);
        }
    }
    return box;
}

QLabel *rich_label(const QString &text, Qt::Alignment alignment)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(alignment);
    return label;
}

// The page: its rows are numbered at once, and a scenario's widgets are built
// when its row first comes into view (25 rows of widgets cost about 100 ms and
// 13 MB, and only two or three fit on the screen). Every row is as high and
// as wide as a built one, so the page scrolls as if all were built. No row
// writes its record by being built or refreshed, so uploads and saved files
// never depend on what was looked at.
class ScenariosPage : public QObject
{
    Q_OBJECT

public:
    ScenariosPage(QTreeView *view, const SettingsPageContext &ctx, QStandardItemModel *model)
        : QObject(model), view(view), alive(view), viewport(view->viewport()), ctx(ctx), model(model),
          built(ctx.caps.scenario_count, false)
    {
        setObjectName(QStringLiteral("scenarios_page"));
        sensors = scenario_widget::sensor_model(ctx.data, ctx.language, this);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScenariosPage::build_visible);
        build_visible();
    }

public slots:
    // Every row now, seen or not: for a walk over all of the page's widgets.
    void build_all()
    {
        // The view may have been deleted or given another model, and then the indexes of this
        // model mean nothing to it.
        if (!alive || view->model() != model)
            return;
        size_rows();
        for (int k = 0; k < ctx.caps.scenario_count; ++k)
            build_row(k);
    }

    void build_visible()
    {
        if (!alive || view->model() != model || !view->isVisible())
            return;
        if (!columns_sized) {
            // Set before the layout work, because resizing columns can send the viewport events or
            // scroll changes that lead back here.
            columns_sized = true;
            size_rows();
            view->resizeColumnToContents(1);
            view->resizeColumnToContents(2);
            // The size hints must be laid out before indexAt is asked; with the old, low rows far
            // more scenarios would seem visible.
            view->doItemsLayout();
        }
        const QRect area = view->viewport()->rect();
        const QModelIndex top = view->indexAt(area.topLeft());
        const QModelIndex bottom = view->indexAt(area.bottomLeft());
        const int first = top.isValid() ? top.row() : 0;
        // No item at the bottom edge means the rows end above it, so everything down to the last
        // row is in view.
        const int last = bottom.isValid() ? bottom.row() : model->rowCount() - 1;
        // Model row 0 is the heading, hence the shift: visible rows 3 to 5 build scenarios 2 to 4,
        // counted from 0.
        for (int row = qMax(1, first); row <= last; ++row)
            build_row(row - 1);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only pointers are compared: the view may be on its way out.
        if ((event->type() == QEvent::Show && watched == alive) ||
            (event->type() == QEvent::Resize && watched == viewport))
            build_visible();
        // The events are only observed; the view and its viewport still handle them.
        return false;
    }

private:
    void size_rows()
    {
        // Relies on at least one scenario, which build_scenarios_page ensures. Both callers come
        // here before building other rows, so a built first row means the sizes are set.
        if (built[0])
            return;
        // The first row sets the height and widths of all.
        build_row(0);
        const QSize condition = view->indexWidget(model->index(1, 1))->sizeHint();
        const QSize actions = view->indexWidget(model->index(1, 2))->sizeHint();
        const int height = qMax(condition.height(), actions.height());
        // Both cells get the taller of the two heights, while each column keeps its own width,
        // which resizeColumnToContents picks up later.
        for (int k = 0; k < ctx.caps.scenario_count; ++k) {
            model->item(k + 1, 1)->setSizeHint(QSize(condition.width(), height));
            model->item(k + 1, 2)->setSizeHint(QSize(actions.width(), height));
        }
    }

    void build_row(int k)
    {
        if (k < 0 || k >= int(built.size()) || built[k])
            return;
        built[k] = true;
        auto *frame = new QFrame;
        frame->setFrameShape(QFrame::Box);
        auto *frame_layout = new QVBoxLayout(frame);
        frame_layout->setContentsMargins(1, 1, 1, 1);
        auto *condition = new scenario_widget(ctx.data, ctx.language, k, frame, sensors);
        if (ctx.on_refresh)
            ctx.on_refresh(condition, [condition] { condition->Get_data(); });
        frame_layout->addWidget(condition);
        view->setIndexWidget(model->index(k + 1, 1), frame);
        view->setIndexWidget(model->index(k + 1, 2), actions(ctx, quint16(k)));
    }

    QTreeView *view;
    QPointer<QWidget> alive;  // the view, until it goes
    QWidget *viewport;
    SettingsPageContext ctx;
    QStandardItemModel *model;
    QStandardItemModel *sensors = nullptr;
    // One flag per scenario, without the heading row; a flag is never cleared, so a row is built
    // once.
    std::vector<bool> built;
    bool columns_sized = false;
};

} // namespace

namespace settings_pages {

void build_scenarios_page(QTreeView *view, const SettingsPageContext &ctx)
{
    auto *model = new QStandardItemModel(0, 3, ctx.model_owner);
    // Set before the early return, so a device without scenarios gets an empty page rather than
    // the previous model.
    view->setModel(model);
    if (ctx.caps.scenario_count == 0)
        return;
    // The row is appended before its items are returned, as an item has a valid index for
    // setIndexWidget only once it is in the model.
    auto blank_row = [&]() {
        QList<QStandardItem *> row;
        for (int c = 0; c < 3; ++c) {
            auto *item = new QStandardItem;
            item->setEditable(false);
            row << item;
        }
        model->appendRow(row);
        return row;
    };

    const QList<QStandardItem *> heading = blank_row();
    QLabel *number = rich_label(QStringLiteral("<b>№</b>"), Qt::AlignLeft | Qt::AlignVCenter);
    number->setMinimumWidth(40);
    number->setContentsMargins(1, 0, 10, 0);
    view->setIndexWidget(heading[0]->index(), number);
    view->setIndexWidget(heading[1]->index(),
                         rich_label(tr_main(QT_TRANSLATE_NOOP("MainWindow", "<b>Условие</b>")), Qt::AlignCenter));
    view->setIndexWidget(heading[2]->index(),
                         rich_label(tr_main(QT_TRANSLATE_NOOP("MainWindow", "<b>Действие</b>")), Qt::AlignCenter));
    for (int k = 0; k < ctx.caps.scenario_count; ++k) {
        const QList<QStandardItem *> row = blank_row();
        view->setIndexWidget(row[0]->index(), rich_label(QStringLiteral("<b>%1</b>").arg(k + 1),
                                                         Qt::AlignLeft | Qt::AlignVCenter));
    }

    view->setStyle(fusion_style());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->hide();
    view->header()->setStretchLastSection(false);
    view->setColumnWidth(0, 50);
    // Not leaked: the object makes the model its parent. It comes last because its constructor
    // builds the visible rows if the view is already shown.
    new ScenariosPage(view, ctx, model);
}

} // namespace settings_pages

#include "scenarios_page.moc"
