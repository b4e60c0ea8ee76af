// The CAN tables: every dictionary record of a CAN range, named by the
// dictionary in the interface language.
#include "state_page_rows.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "text_codec.h"
#include "usb_handler.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>


using namespace state_pages;

// Returns a row of a static table, so the pointer stays valid, or null for a kind other than 1 to
// 4. Both ends of an id range belong to it: 2101 to 2134 covers 34 ids. Titles are kept as source
// strings, because the table is built once while the language may differ at each call.
const CanTableDef *can_table_def(int kind)
{
    static const CanTableDef kTables[] = {
        {1, QT_TRANSLATE_NOOP("MainWindow", "CAN числовые"), 2101, 2134, STATE_NUMBER},
        {2, QT_TRANSLATE_NOOP("MainWindow", "CAN приборы"), 2151, 2173, STATE_TWO_STATE},
        {3, QT_TRANSLATE_NOOP("MainWindow", "CAN охрана"), 2201, 2220, STATE_TWO_STATE},
        {4, QT_TRANSLATE_NOOP("MainWindow", "CAN спецтехника"), 2251, 2303, STATE_TWO_STATE},
    };
    for (const CanTableDef &t : kTables)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

QString can_table_title(int kind)
{
    const CanTableDef *table = can_table_def(kind);
    return table ? tr_main(table->title) : QString();
}

// Gives null for an unknown kind. Otherwise the widget is a child of ctx.page_parent, and each id
// found in the dictionary becomes a row of name and value.
QWidget *build_can_table(int kind, const StatePageContext &ctx)
{
    const CanTableDef *table = can_table_def(kind);
    if (!table)
        return nullptr;
    // Without an engine, or with any other language number, the Russian dictionary is used.
    const bool english = ctx.engine && ctx.engine->current_language == 1;

    auto *widget = new QWidget(ctx.page_parent);
    auto *layout = new QGridLayout(widget);
    layout->setContentsMargins(9, 9, 9, 9);
    auto *view = new QTreeView(widget);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFrameShape(QFrame::NoFrame);
    view->setRootIsDecorated(false);
    layout->addWidget(view, 0, 0);

    PageBuilder page(view, ctx);
    const bool two_state = table->kind_of_value == STATE_TWO_STATE;
    // Ascending id order, whatever the dictionary's own order; ids it lacks give no row.
    for (int id = table->first_id; id <= table->last_id; ++id) {
        QByteArray name;
        int slot = -1;
        quint8 type = 0;
        const quint8 size = english ? get_param_en(quint16(id), &name, &slot, &type)
                                    : get_param_ru(quint16(id), &name, &slot, &type);
        if (size == 0)
            continue;
        TStateItemDescr d;
        d.kind = table->kind_of_value;
        d.slot = slot;
        d.valid = ctx.device_online;
        if (two_state) {
            d.on_text = tr_main(QT_TRANSLATE_NOOP("MainWindow", "Да"));
            d.off_text = tr_main(QT_TRANSLATE_NOOP("MainWindow", "Нет"));
        }
        d.no_data_text = QString::fromLatin1(kNoData);
        d.text_length = size;
        d.type = type;
        auto *value = new State_item(ctx.data, d);
        // Leaves out the selectable and editable flags that a standard item has by default.
        value->setFlags(Qt::ItemIsEnabled);
        // Building a new array from the C string cuts the name at its first NUL, so no padding
        // reaches the decoder.
        page.append({label_item(decode_cp1251(QByteArray(name.constData()))), value});
    }
    page.finish(true);
    return widget;
}
