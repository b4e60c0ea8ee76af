/*
 * Builds a small form of an optional version line and two buttons, and turns the button pressed
 * into choice_. The caller runs exec() and then reads choice() rather than the dialog's result,
 * since only one of the two buttons accepts. A press stores its answer before it closes the form.
 * choice_ is not reset afterwards, so a dialog object serves one question.
 */
#include "choose_canupd_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

choose_canupd_dialog::choose_canupd_dialog(const QString &installed, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Варианты обновления"));
    setObjectName(QStringLiteral("choose_canupd_dialog"));
    auto *layout = new QVBoxLayout(this);
    // An empty version line adds no label, and the form then starts with the buttons.
    if (!installed.isEmpty()) {
        auto *label = new QLabel(installed.trimmed(), this);
        label->setObjectName(QStringLiteral("installed"));
        layout->addWidget(label);
    }
    auto *raise = new QPushButton(tr("Поднять версию ПО CAN-процессора"), this);
    raise->setObjectName(QStringLiteral("raise"));
    auto *reflash = new QPushButton(tr("Обновить ПО CAN-процессора"), this);
    reflash->setObjectName(QStringLiteral("reflash"));
    raise->setToolTip(tr("Выбрать версию из списка, который предлагает сервер CAN-LOG"));
    reflash->setToolTip(tr("Загрузить обновление, которое сервер CAN-LOG предлагает для установленной версии"));
    layout->addWidget(raise);
    layout->addWidget(reflash);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Return must not start a reflash by itself: neither button is a default.
    raise->setAutoDefault(false);
    reflash->setAutoDefault(false);

    connect(raise, &QPushButton::clicked, this, [this] {
        choice_ = RaiseVersion;
        accept();
    });
    // The button rejects, as a plain close does; the choice tells them apart.
    connect(reflash, &QPushButton::clicked, this, [this] {
        choice_ = Reflash;
        reject();
    });
}
