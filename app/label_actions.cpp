// Front labels on the production line: the choice of the label printer, the
// label of the connected device, and the switch that shows both buttons.
// Field installers never print labels, so the buttons stay hidden until a
// production line turns the switch on; the switch and the printer are kept
// between runs.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "label_printer.h"
#include "window_settings.h"

#include <QCheckBox>
#include <QDebug>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>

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

void MainWindow::setup_label_printing()
{
    production_line_check = new QCheckBox(this);
    production_line_check->setObjectName(QStringLiteral("ProductionLine"));
    ui->verticalLayout->addWidget(production_line_check);
    retranslate_label_printing();

    const auto settings = window_settings();
    const QString printer = settings->value(QLatin1String(kPrinterKey)).toString();
    const bool on = settings->value(QLatin1String(kProductionLineKey), false).toBool();
    if (!printer.isEmpty())
        use_label_printer(printer);
    production_line_check->setChecked(on);
    ui->PrinterSettingsBtn->setVisible(on);
    ui->LabelButton->setVisible(on);
    connect(production_line_check, &QCheckBox::toggled, this, &MainWindow::set_production_line);
}

void MainWindow::retranslate_label_printing()
{
    production_line_check->setText(tr("Производственная линия"));
    production_line_check->setToolTip(tr("Печать этикеток на странице диагностики"));
}

void MainWindow::set_production_line(bool on)
{
    if (production_line_check->isChecked() != on) {
        production_line_check->setChecked(on);  // comes back here through toggled
        return;
    }
    ui->PrinterSettingsBtn->setVisible(on);
    ui->LabelButton->setVisible(on);
    const auto settings = window_settings();
    settings->setValue(QLatin1String(kProductionLineKey), on);
}

void MainWindow::use_label_printer(const QString &name)
{
    label_settings.printer_name = name;
    label_settings.width_mm = kLabelWidthMm;
    label_settings.height_mm = kLabelHeightMm;
    label_settings.margin_top = 0;
    label_settings.margin_bottom = 0;
    label_settings.margin_left = 0;
    label_settings.margin_right = 0;
}

void MainWindow::on_PrinterSettingsBtn_clicked()
{
    QPrinter printer(QPrinter::ScreenResolution);
    if (!label_settings.printer_name.isEmpty())
        printer.setPrinterName(label_settings.printer_name);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // "Print to File" has no printer name: the labels would fail only when
    // printed, on the line. Refused here, the printer chosen before is kept.
    if (printer.printerName().isEmpty() || printer.outputFormat() == QPrinter::PdfFormat) {
        critical(tr("Ошибка"), tr("Для печати этикеток выберите принтер: печать в файл не подходит. Принтер "
                                  "этикеток не изменён."));
        return;
    }
    // Only the printer is taken from the dialog: the label stock is fixed.
    use_label_printer(printer.printerName());
    const auto settings = window_settings();
    settings->setValue(QLatin1String(kPrinterKey), label_settings.printer_name);
}

void MainWindow::on_LabelButton_clicked()
{
    if (label_settings.printer_name.isEmpty()) {
        qDebug() << "Big printer settings empty";
        critical(tr("Ошибка"), tr("Не заданы настройки принтера для печати больших этикеток"));
        return;
    }
    if (!device_->online()) {
        qDebug() << "Device not connected";
        critical(tr("Ошибка"), tr("Устройство не подключено"));
        return;
    }
    const QByteArray imei = data_.param_value(kImeiParam);
    if (imei.isEmpty() || imei.at(0) == 0) {
        qDebug() << "IMEI not readed";
        critical(tr("Ошибка"), tr("Дождитесь пока будет считан IMEI"));
        return;
    }
    // The slot is zero-padded text.
    const QString text = QString::fromLatin1(imei.constData(), int(qstrnlen(imei.constData(), uint(imei.size()))));
    LabelPrinter printer(label_settings, this);
    if (!printer.print_front_label(text, text, kLabelDpi, kLabelModel)) {
        qDebug().noquote() << "Label not printed:" << printer.error();
        critical(tr("Ошибка"), tr("Этикетка не напечатана: %1").arg(printer.error()));
    }
}
