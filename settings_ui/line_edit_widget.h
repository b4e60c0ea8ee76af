// A label and a line edit bound to one field of the settings image: text
// (Windows-1251), a float, a hexadecimal byte string or a hexadecimal uint32.
// Every edit goes straight into the image; Get_data shows the image again.
#pragma once

#include "field_text.h"
#include "setting_field.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;

struct TLineEditParams {
    enum Kind : int { Text = 0, Float32 = 1, HexBytes = 2, HexUint32 = 3 };

    QString label;
    SettingField storage;
    int length = 0;        // bytes the widget may write (text: field size - 1)
    QString tooltip;
    QString input_mask;
    QString reg_exp;       // a case-sensitive validator when not empty
    int kind = Text;
    int decimals = -1;     // Float32: at most this many fixed decimals shown (-1: the shortest exact text)
};

class line_edit_widget : public QWidget
{
    Q_OBJECT

public:
    explicit line_edit_widget(const TLineEditParams &params, QWidget *parent = nullptr);

    void set_editable(bool editable);
    QLineEdit *editor() const { return edit; }
    QLabel *label() const { return label_; }
    // What the widget edits and how it is named, for finding and marking it.
    const SettingField &field() const { return params.storage; }
    int field_width() const { return params.length; }
    const QString &label_text() const { return params.label; }
    const QString &tooltip_text() const { return params.tooltip; }

public slots:
    void Get_data();
    void Clear();
    void Update_setting();

private:
    int width() const;
    LineForm form() const;

    TLineEditParams params;
    QLabel *label_ = nullptr;
    QLineEdit *edit = nullptr;
    QHBoxLayout *layout_ = nullptr;
    bool accept_edits = false;
};
