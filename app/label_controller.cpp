#include "label_controller.h"

#include "device_data.h"
#include "device_session.h"
#include "window_frame.h"
#include "window_settings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

constexpr quint16 kImeiParam = 5;
// The main window always prints this model's label at this resolution.
constexpr int kLabelModel = 8;
constexpr int kLabelDpi = 600;
// The label stock the production line uses, and its margins.
constexpr double kLabelWidthMm = 29.0;
constexpr double kLabelHeightMm = 19.0;

const char kProductionLineKey[] = "labels/production_line";
const char kPrinterKey[] = "labels/printer_name";

} // namespace

LabelController::LabelController(DeviceSession &device, WindowFrame &frame, QPushButton *label, QPushButton *printer,
                                 QBoxLayout *place, QObject *parent)
    : QObject(parent), device_(device), frame_(frame), label_(label), printer_(printer)
{
    line_ = new QCheckBox;
    line_->setObjectName(QStringLiteral("ProductionLine"));
    place->addWidget(line_);
    line_->installEventFilter(this);
    retranslate();

    const auto settings = window_settings();
    const QString name = settings->value(QLatin1String(kPrinterKey)).toString();
    const bool on = settings->value(QLatin1String(kProductionLineKey), false).toBool();
    if (!name.isEmpty())
        use_printer(name);
    line_->setChecked(on);
    printer_->setVisible(on);
    label_->setVisible(on);
    connect(line_, &QCheckBox::toggled, this, &LabelController::set_production_line);
}

bool LabelController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == line_ && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void LabelController::retranslate()
{
    line_->setText(tr("Производственная линия"));
    line_->setToolTip(tr("Печать этикеток на странице диагностики"));
}

void LabelController::set_production_line(bool on)
{
    if (line_->isChecked() != on) {
        line_->setChecked(on);  // comes back here through toggled
        return;
    }
    printer_->setVisible(on);
    label_->setVisible(on);
    window_settings()->setValue(QLatin1String(kProductionLineKey), on);
}

void LabelController::use_printer(const QString &name)
{
    settings_.printer_name = name;
    settings_.width_mm = kLabelWidthMm;
    settings_.height_mm = kLabelHeightMm;
    settings_.margin_top = 0;
    settings_.margin_bottom = 0;
    settings_.margin_left = 0;
    settings_.margin_right = 0;
}

void LabelController::choose_printer()
{
    QPrinter printer(QPrinter::ScreenResolution);
    if (!settings_.printer_name.isEmpty())
        printer.setPrinterName(settings_.printer_name);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // "Print to File" has no printer name: the labels would fail only when
    // printed, on the line. Refused here, the printer chosen before is kept.
    if (printer.printerName().isEmpty() || printer.outputFormat() == QPrinter::PdfFormat) {
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"),
                              tr("Для печати этикеток выберите принтер: печать в файл не подходит. Принтер "
                                 "этикеток не изменён."));
        return;
    }
    // Only the printer is taken from the dialog: the label stock is fixed.
    use_printer(printer.printerName());
    window_settings()->setValue(QLatin1String(kPrinterKey), settings_.printer_name);
}

void LabelController::print_label()
{
    QWidget *parent = frame_.dialog_parent();
    if (settings_.printer_name.isEmpty()) {
        qDebug() << "Big printer settings empty";
        QMessageBox::critical(parent, tr("Ошибка"), tr("Не заданы настройки принтера для печати больших этикеток"));
        return;
    }
    if (!device_.online()) {
        qDebug() << "Device not connected";
        QMessageBox::critical(parent, tr("Ошибка"), tr("Устройство не подключено"));
        return;
    }
    const QByteArray imei = device_.data().param_value(kImeiParam);
    if (imei.isEmpty() || imei.at(0) == 0) {
        qDebug() << "IMEI not readed";
        QMessageBox::critical(parent, tr("Ошибка"), tr("Дождитесь пока будет считан IMEI"));
        return;
    }
    // The slot is zero-padded text.
    const QString text = QString::fromLatin1(imei.constData(), int(qstrnlen(imei.constData(), uint(imei.size()))));
    LabelPrinter printer(settings_, this);
    if (!printer.print_front_label(text, text, kLabelDpi, kLabelModel)) {
        qDebug().noquote() << "Label not printed:" << printer.error();
        QMessageBox::critical(parent, tr("Ошибка"), tr("Этикетка не напечатана: %1").arg(printer.error()));
    }
}
