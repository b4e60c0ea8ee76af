/*
 * Keeps one field of the settings image and a line edit in step. Get_data reads width() bytes and
 * turns them into text by form(), and each text change goes back through Update_setting with the
 * same form and width. The accept_edits flag separates the two directions, so that showing a value
 * does not write it.
 */
#include "line_edit_widget.h"

#include "field_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>



line_edit_widget::line_edit_widget(const TLineEditParams &p, QWidget *parent) : QWidget(parent), params(p)
{
    label_ = new QLabel(params.label, this);
    edit = new QLineEdit(this);
    edit->setMinimumWidth(100);
    if (!params.tooltip.isEmpty()) {
        label_->setToolTip(params.tooltip);
        edit->setToolTip(params.tooltip);
    }
    if (!params.input_mask.isEmpty())
        edit->setInputMask(params.input_mask);
    if (!params.reg_exp.isEmpty())
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(params.reg_exp), edit));

    layout_ = new QHBoxLayout(this);
    layout_->setSpacing(2);
    layout_->setContentsMargins(5, 0, 5, 0);
    layout_->addWidget(label_);
    layout_->addStretch();
    layout_->addWidget(edit);
    setContentsMargins(5, 0, 5, 0);

    // textChanged, unlike textEdited, also reports text set by code, so a text put in through
    // editor() reaches the image too.
    connect(edit, &QLineEdit::textChanged, this, &line_edit_widget::Update_setting);
    Get_data();
}

int line_edit_widget::width() const
{
    switch (params.kind) {
    case TLineEditParams::Float32:
    case TLineEditParams::HexUint32:
        return 4;
    default:
        return qMax(0, params.length);
    }
}

void line_edit_widget::set_editable(bool editable)
{
    edit->setReadOnly(!editable);
}

LineForm line_edit_widget::form() const
{
    switch (params.kind) {
    case TLineEditParams::Float32: return LineForm::Float;
    case TLineEditParams::HexBytes: return LineForm::HexBytes;
    case TLineEditParams::HexUint32: return LineForm::HexNumber;
    default: return LineForm::Text;
    }
}

void line_edit_widget::Get_data()
{
    // Without this, setText would run Update_setting and store the shown text: a float 1.2345
    // shown with two decimals would come back as 1.23.
    accept_edits = false;
    const QString text = params.kind >= TLineEditParams::Text && params.kind <= TLineEditParams::HexUint32
        ? line_text(form(), params.storage.read(width()), params.decimals)
        : QString();
    if (text.isEmpty()) {
        edit->clear();
    } else {
        edit->setText(text);
        // A text longer than the field shows its start (a server's name), not its tail.
        edit->setCursorPosition(0);
    }
    accept_edits = true;
}

void line_edit_widget::Clear()
{
    // The zeros go into the image directly, at full width, and are then shown; clearing the edit
    // would store whatever line_bytes makes of an empty text.
    params.storage.write(QByteArray(width(), '\0'));
    Get_data();
}

void line_edit_widget::Update_setting()
{
    if (!accept_edits || params.kind < TLineEditParams::Text || params.kind > TLineEditParams::HexUint32)
        return;
    params.storage.write(line_bytes(form(), edit->text(), width()));
}
