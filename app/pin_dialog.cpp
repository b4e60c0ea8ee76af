#include "pin_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

PinDialog::PinDialog(const QString &question, QWidget *parent) : QInputDialog(parent)
{
    setObjectName(QStringLiteral("pin_dialog"));
    setInputMode(QInputDialog::TextInput);
    setTextEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhPreferNumbers);
    setLabelText(question);
    // The dialog lays itself out (label, field, buttons) when first measured:
    // measured now, so that the buttons exist and the reason goes under the
    // field, above them.
    (void)minimumSizeHint();
    reason_label_ = new QLabel(this);
    reason_label_->setObjectName(QStringLiteral("pin_reason"));
    reason_label_->setWordWrap(true);
    if (auto *column = qobject_cast<QBoxLayout *>(layout()))
        column->insertWidget(column->count() - 1, reason_label_);
    connect(this, &QInputDialog::textValueChanged, this, &PinDialog::update_ok);
    retranslate();
}

QString PinDialog::reason() const
{
    const int typed = textValue().size();
    if (typed == kPinLength)
        return QString();
    return tr("Пин-код — четыре символа, введено: %1").arg(typed);
}

void PinDialog::done(int result)
{
    // Enter, or an accept from elsewhere, takes no PIN the tracker cannot match.
    if (result == QDialog::Accepted && textValue().size() != kPinLength) {
        update_ok();
        return;
    }
    QInputDialog::done(result);
}

void PinDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QInputDialog::changeEvent(event);
}

void PinDialog::retranslate()
{
    setWindowTitle(tr("Введите pin-код"));
    update_ok();
}

void PinDialog::update_ok()
{
    const QString why = reason();
    if (auto *buttons = findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setEnabled(why.isEmpty());
    reason_label_->setText(why);
    reason_label_->setVisible(!why.isEmpty());
}
