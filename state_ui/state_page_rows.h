// Building blocks shared by the state pages: translated labels, value cells
// bound to the state store, section rows and command buttons wired to the engine.
#pragma once

#include "request_table.h"
#include "state_item.h"
#include "state_pages.h"

#include <QCoreApplication>
#include <QList>
#include <QStandardItem>

#include <functional>

class QPushButton;
class QStyle;
class QStandardItemModel;
class QTreeView;
class QWidget;

namespace state_pages {

// Numbered labels of the input/output families end in this (not translated).
constexpr const char *kFamilySuffix = ":  ";
constexpr const char *kNoData = "---";

inline QString tr_main(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// A label cell: enabled, neither selectable nor editable.
State_item *label_item(const QString &text);

// A value cell for a dictionary parameter with the page defaults (validity =
// device_online, no-data "---", the dictionary type); the on/off texts are
// translated here.
State_item *param_item(const StatePageContext &ctx, quint16 id, qint32 kind, const char *on_text = nullptr,
                       const char *off_text = nullptr, quint16 text_length = 0);
// The same for a store slot given directly (value type supplied by the caller).
State_item *slot_item(const StatePageContext &ctx, int slot, quint8 type, qint32 kind, const char *on_text = nullptr,
                      const char *off_text = nullptr);

// label | value | unit
QList<QStandardItem *> value_row(const QString &label, State_item *value, const QString &unit);
// heading | "" | ""  (children are appended to the first cell)
QList<QStandardItem *> section_row(const QString &heading);
// An empty row of `cells` cells whose first cell receives a command widget.
QList<QStandardItem *> blank_row(int cells);

// The button of request `id` of the engine's request table, with its number
// where the request takes one: the table's text, and a click that makes the
// request and sets the engine's irq, both run directly in the interface thread
// (the engine only records them). Where the table asks first, its question
// goes through ctx.confirm (%2: `subject`, what a counter reset clears), and a
// No makes nothing.
QPushButton *command_button(const StatePageContext &ctx, ERequest id, int number = 0, QWidget *parent = nullptr,
                            const QString &subject = QString());
// The on / off pair of an output, side by side.
QWidget *switch_buttons(const StatePageContext &ctx, ERequest on, ERequest off, int number);

// Widens the columns whose contents no longer fit; never narrows one.
void widen_to_contents(QTreeView *view);

// Index widgets can only be placed once their row is in the view's model:
// rows are appended first and the widgets placed in one go afterwards.
class PageBuilder
{
public:
    PageBuilder(QTreeView *view, const StatePageContext &ctx);
    QStandardItemModel *model() const { return model_; }
    // Appends to the top level, or under `parent`'s first cell.
    void append(const QList<QStandardItem *> &row, QStandardItem *parent = nullptr);
    void place(QStandardItem *cell, QWidget *widget) { widgets_.append({cell, widget}); }
    // Places the widgets, sets up the header and connects the cheap refresh.
    void finish(bool hide_header);

private:
    QTreeView *view_;
    const StatePageContext &ctx_;
    QStandardItemModel *model_;
    QList<QPair<QStandardItem *, QWidget *>> widgets_;
};

// The shared "fusion" style of the state views.
QStyle *fusion_style();
// Repaints the visible cells of `view` on every state pass; `context` ends the
// connection with the page.
void repaint_on_state_pass(const StatePageContext &ctx, QTreeView *view, QObject *context);

} // namespace state_pages
