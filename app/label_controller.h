// Front labels on the production line: the choice of the label printer, the
// label of the connected device, and the switch that shows both buttons.
// Field installers never print labels, so the buttons stay hidden until a
// production line turns the switch on; the switch and the printer are kept
// between runs.
#pragma once

#include "label_printer.h"

#include <QObject>

class DeviceSession;
class QBoxLayout;
class QCheckBox;
class QPushButton;
class WindowFrame;

class LabelController : public QObject
{
    Q_OBJECT

public:
    // `label` and `printer` are the form's two buttons; the switch goes into `place`.
    LabelController(DeviceSession &device, WindowFrame &frame, QPushButton *label, QPushButton *printer,
                    QBoxLayout *place, QObject *parent = nullptr);

    // The label printer and page; its output file, when set, takes the page
    // instead of the printer.
    TLabelPrinterSettings &printer_settings() { return settings_; }
    // Shows or hides the two label buttons, and remembers the choice.
    void set_production_line(bool on);
    // The system's print dialog: the printer the labels go to.
    void choose_printer();
    // The front label of the connected tracker.
    void print_label();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void use_printer(const QString &name);

    DeviceSession &device_;
    WindowFrame &frame_;
    QPushButton *label_;
    QPushButton *printer_;
    QCheckBox *line_ = nullptr;
    TLabelPrinterSettings settings_;
};
