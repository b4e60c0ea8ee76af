#include "select_device_dialog.h"

#include <QHBoxLayout>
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
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("devices"));
    list->addItems(display_list);
    // Wide enough for every entry to read whole: identifiers differ in their last digits.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth()
                          + list->verticalScrollBar()->sizeHint().width());
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("Ok"), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto *cancel = new QPushButton(tr("Отмена"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addWidget(filter_edit);
    layout->addWidget(list);
    layout->addLayout(buttons);
    filter_edit->setFocus();

    connect(filter_edit, &QLineEdit::textChanged, this, &select_device_dialog::filter_devs);
    connect(list, &QListWidget::currentTextChanged, this, &select_device_dialog::select_device);
    connect(ok, &QPushButton::clicked, this, &select_device_dialog::accepted);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void select_device_dialog::filter_devs(QString filterdata)
{
    list->clear();
    for (const QString &text : qAsConst(display_list))
        if (text.contains(filterdata, Qt::CaseInsensitive))
            list->addItem(text);
}

void select_device_dialog::select_device(QString device)
{
    selected_device = device;
}

void select_device_dialog::accepted()
{
    if (!selected_device.isEmpty())
        accept();
}
