// The extension unit page: the inputs and outputs of the external I/O board.
#include "state_page_rows.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "usb_handler.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>


using namespace state_pages;

namespace {

// One numbered family of rows: member n has the id first_id + n - 1. The families below start 20
// ids apart, so 15 members of one stay clear of the next.
struct ExtFamilyDef {
    const char *stem;
    quint16 first_id;
    bool output;       // counted by ext_output_count and switchable
    qint32 kind;
    const char *unit;
};

} // namespace

QString extension_unit_title()
{
    return tr_main(QT_TRANSLATE_NOOP("MainWindow", "Блок расширения"));
}

QWidget *build_extension_unit_page(const StatePageContext &ctx)
{
    // The pulse stem differs from the inputs/outputs page's on purpose: it is the board's own text.
    static const ExtFamilyDef kFamilies[] = {
        {QT_TRANSLATE_NOOP("MainWindow", "Аналоговый вход "), 1261, false, STATE_NUMBER, QT_TRANSLATE_NOOP("MainWindow", "В")},
        {QT_TRANSLATE_NOOP("MainWindow", "Цифровой вход "), 1321, false, STATE_TWO_STATE, ""},
        {QT_TRANSLATE_NOOP("MainWindow", "Импульсный вход "), 1301, false, STATE_NUMBER, QT_TRANSLATE_NOOP("MainWindow", "имп.")},
        {QT_TRANSLATE_NOOP("MainWindow", "Частотный вход "), 1281, false, STATE_NUMBER, QT_TRANSLATE_NOOP("MainWindow", "Гц")},
        {QT_TRANSLATE_NOOP("MainWindow", "Цифровой выход "), 1341, true, STATE_TWO_STATE, ""},
    };

    auto *widget = new QWidget(ctx.page_parent);
    auto *layout = new QGridLayout(widget);
    layout->setContentsMargins(9, 9, 9, 9);
    auto *view = new QTreeView(widget);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(view, 0, 0);

    const TDeviceCaps caps = ctx.data->caps();
    PageBuilder page(view, ctx);
    for (const ExtFamilyDef &f : kFamilies) {
        const int count = qMin<int>(f.output ? caps.ext_output_count : caps.ext_input_count,
                                    request_info(ERequest::SetExtOutput).numbers);
        const TParamInfo *first = find_param(f.first_id);
        for (int n = 1; n <= count; ++n) {
            QList<QStandardItem *> row = value_row(
                tr_main(f.stem) + QString::number(n) + QLatin1String(kFamilySuffix),
                param_item(ctx, quint16(f.first_id + n - 1), f.kind, f.kind == STATE_TWO_STATE ? QT_TRANSLATE_NOOP("MainWindow", "вкл.") : nullptr,
                           f.kind == STATE_TWO_STATE ? QT_TRANSLATE_NOOP("MainWindow", "выкл.") : nullptr),
                tr_main(f.unit));
            Q_ASSERT(first);
            if (f.output) {
                row.append(label_item(QString()));
                page.place(row.last(), switch_buttons(ctx, ERequest::SetExtOutput, ERequest::ResetExtOutput, n));
            }
            page.append(row);
        }
    }
    page.finish(true);
    return widget;
}
