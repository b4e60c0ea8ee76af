// The network page ("Соединение"): a server settings widget per monitoring
// server, and the access settings of every SIM card.
#include "settings_pages.h"

#include "schema_widgets.h"
#include "server_settings_widget.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using settings_pages::tr_main;

constexpr int kColumns = 4;

QStyle *fusion_style()
{
    // One style object serves every caller. setStyle takes no ownership, so the application owns
    // it; the QPointer turns null if the application deletes it, and a later call then makes a new
    // one.
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

QList<QStandardItem *> blank_row(const QString &first = QString())
{
    QList<QStandardItem *> row;
    for (int i = 0; i < kColumns; ++i) {
        auto *item = new QStandardItem(i == 0 ? first : QString());
        item->setEditable(false);
        row << item;
    }
    return row;
}

// The section must already be in the model the view shows: an item has a valid index only inside a
// model, and setIndexWidget ignores an invalid one. The view takes ownership of the widget.
void add_widget_row(QTreeView *view, QStandardItem *section, QWidget *w)
{
    const QList<QStandardItem *> row = blank_row();
    section->appendRow(row);
    view->setIndexWidget(row.first()->index(), w);
}


QWidget *sim_card_box(const SettingsPageContext &ctx, int k)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // The "apn" field serves here only to find the section title of card k.
    const QString title = place_section(setting_place("sim", "apn", k));
    // Escaped because the label reads its text as rich text, where a "<" or "&" in the title would
    // be taken for markup.
    auto *label = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), box);
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);
    // The balance code is the USSD code the tracker dials to learn the SIM balance.
    for (const char *name : {"apn", "user", "password", "balance_code"}) {
        QWidget *w = make_setting_widget(ctx.data, ctx.caps, setting_place("sim", name, k), box);
        settings_pages::refresh_with_pages(ctx, w);
        layout->addWidget(w);
    }
    return box;
}

} // namespace

namespace settings_pages {

void build_network_page(QTreeView *view, const SettingsPageContext &ctx)
{
    // setModel takes no ownership, so the model lives as long as ctx.model_owner. It is set before
    // any row is added, since add_widget_row needs the view to know the model.
    auto *model = new QStandardItemModel(0, kColumns, ctx.model_owner);
    view->setModel(model);

    QList<QStandardItem *> servers = blank_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Настройки серверов мониторинга")));
    model->appendRow(servers);
    for (int i = 0; i < ctx.caps.server_count; ++i) {
        auto *server = new ServerSettingsWidget(ctx.data, quint8(i));
        // The callback holds a bare pointer, so it must not run once the server widget is gone.
        if (ctx.on_refresh)
            ctx.on_refresh(server, [server] { server->Get_data(); });
        add_widget_row(view, servers.first(), server);
    }

    QList<QStandardItem *> network = blank_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Настройки сети")));
    model->appendRow(network);
    for (int k = 0; k < ctx.caps.sim_count; ++k)
        add_widget_row(view, network.first(), sim_card_box(ctx, k));

    view->setStyle(fusion_style());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setColumnWidth(0, 700);
    // Everything sits in column 0: the other columns only widen the page.
    for (int c = 1; c < kColumns; ++c)
        view->setColumnHidden(c, true);
    view->header()->hide();
    // Comes after the rows, because expandAll opens only what exists when it runs.
    view->expandAll();
}

} // namespace settings_pages
