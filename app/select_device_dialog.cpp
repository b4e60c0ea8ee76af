#include "select_device_dialog.h"

#include "window_settings.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

select_device_dialog::select_device_dialog(const QStringList &devices, QWidget *parent)
    : QDialog(parent), display_list(devices)
{
    setWindowTitle(tr("Выберите устройство"));
    auto *layout = new QVBoxLayout(this);
    filter_edit = new QLineEdit(this);
    filter_edit->setObjectName(QStringLiteral("filter"));
    filter_edit->setPlaceholderText(tr("Поиск по IMEI или описанию"));
    filter_edit->setClearButtonEnabled(true);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("devices"));
    list->addItems(display_list);
    // Wide enough for every entry to read whole: identifiers differ in their last digits.
    // The relay lists up to 16 + 2 + 40 characters: never narrower than that.
    const int longest = qMax(list->sizeHintForColumn(0),
                             list->fontMetrics().horizontalAdvance(QString(58, QLatin1Char('0'))));
    list->setMinimumWidth(longest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width());
    auto *buttons = new QHBoxLayout;
    ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setEnabled(false);  // until a device is chosen
    auto *cancel = new QPushButton(tr("Отмена"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addWidget(filter_edit);
    layout->addWidget(list);
    layout->addLayout(buttons);
    filter_edit->setFocus();
    // Down in the filter goes on to the list, as in a search field of a list.
    filter_edit->installEventFilter(this);

    connect(filter_edit, &QLineEdit::textChanged, this, &select_device_dialog::filter_devs);
    connect(list, &QListWidget::currentTextChanged, this, &select_device_dialog::select_device);
    connect(ok, &QPushButton::clicked, this, &select_device_dialog::accepted);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click or Enter on an entry chooses it.
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        select_device(item->text());
        accepted();
    });

    // The device chosen last time, found again by its identifier (its
    // description may have changed since).
    const QString kept = window_settings()->value(QLatin1String(kRelayDeviceKey)).toString().left(kMaxKept);
    if (!kept.isEmpty()) {
        int row = display_list.indexOf(kept);
        const int cut = kept.indexOf(QLatin1String(": "));
        for (int i = 0; row < 0 && cut > 0 && i < display_list.size(); ++i)
            if (display_list.at(i).startsWith(kept.left(cut + 2)))
                row = i;
        if (row >= 0) {
            list->setCurrentRow(row);
            list->scrollToItem(list->item(row));
        }
    }
}

bool select_device_dialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == filter_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && list->count() > 0) {
            if (list->currentRow() < 0)
                list->setCurrentRow(0);
            list->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void select_device_dialog::filter_devs(QString filterdata)
{
    list->clear();
    for (const QString &text : qAsConst(display_list))
        if (text.contains(filterdata, Qt::CaseInsensitive))
            list->addItem(text);
    // A single match is the choice, so Enter in the filter takes it.
    if (list->count() == 1)
        list->setCurrentRow(0);
}

void select_device_dialog::select_device(QString device)
{
    selected_device = device;
    ok->setEnabled(!selected_device.isEmpty());
}

void select_device_dialog::accepted()
{
    if (selected_device.isEmpty())
        return;
    window_settings()->setValue(QLatin1String(kRelayDeviceKey), selected_device);
    accept();
}
