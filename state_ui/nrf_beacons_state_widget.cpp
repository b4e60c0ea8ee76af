/*
 * Builds a page of text labels and rewrites them from raw parameter bytes in the state store. The
 * constructor creates the rows once, and the three per-tag label vectors share one zero-based
 * index. A state pass then leads to dataChanged(), which decodes two status bytes and three pairs
 * of 32-bit bitmaps into label texts. Updates are off at first, so passes change nothing until
 * SetCanBeUpdated(true) is called.
 */
#include "nrf_beacons_state_widget.h"

#include "device_data.h"
#include "state_page_rows.h"
#include "usb_handler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

constexpr quint16 kScanner = 1650;
constexpr quint16 kAuthorisedInView = 1651;
// Entry g of both arrays covers the same 32 tags, so the ids alternate: 1652 and 1653 hold range
// and battery for tags 1 to 32, 1654 and 1655 for 33 to 64.
constexpr quint16 kRangeGroups[] = {1652, 1654, 1656};
constexpr quint16 kBatteryGroups[] = {1653, 1655, 1657};

quint32 bitmap(const DeviceData *data, quint16 id)
{
    const QByteArray v = data->param_value(id);
    // A value shorter than four bytes counts as no bits set, so its 32 tags show as out of view or
    // with a good battery.
    return v.size() >= 4 ? qFromLittleEndian<quint32>(v.constData()) : 0;
}

quint8 byte_value(const DeviceData *data, quint16 id)
{
    const QByteArray v = data->param_value(id);
    return v.isEmpty() ? 0 : quint8(v.at(0));
}

QHBoxLayout *line(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    return row;
}

} // namespace

NRFBeaconsStateWidget::NRFBeaconsStateWidget(const DeviceData *data, QWidget *parent)
    : QWidget(parent), data_(data)
{
    auto *column = new QVBoxLayout(this);

    QHBoxLayout *row = line(column);
    row->addWidget(new QLabel(tr("Сканер меток: "), this));
    scanner_state_ = new QLabel(tr("состояние не известно"), this);
    row->addWidget(scanner_state_);
    row->addStretch();

    row = line(column);
    row->addWidget(new QLabel(tr("В зоне видимости есть авторизованные метки: "), this));
    authorised_ = new QLabel(tr("состояние не известно"), this);
    row->addWidget(authorised_);
    row->addStretch();

    const QString out_of_view = tr("не в зоне видимости");
    const QString battery_ok = tr("батарея ок");
    // Appended in tag order because dataChanged() finds labels by index; kTagCount has to match
    // the 3 groups of 32 bits written there.
    for (int i = 1; i <= kTagCount; ++i) {
        row = line(column);
        names_.append(new QLabel(tr("Радиометка %1 ").arg(i), this));
        ranges_.append(new QLabel(out_of_view, this));
        batteries_.append(new QLabel(battery_ok, this));
        row->addWidget(names_.last());
        row->addWidget(ranges_.last());
        row->addWidget(batteries_.last());
        row->addStretch();
    }
}

QString NRFBeaconsStateWidget::scanner_text() const { return scanner_state_->text(); }
QString NRFBeaconsStateWidget::authorised_text() const { return authorised_->text(); }
// Tags count from 1, the vectors from 0. QVector::value() yields null outside the vector, so tag 0
// or 97 returns an empty string.
QString NRFBeaconsStateWidget::tag_name_text(int tag) const { return names_.value(tag - 1) ? names_[tag - 1]->text() : QString(); }
QString NRFBeaconsStateWidget::tag_range_text(int tag) const { return ranges_.value(tag - 1) ? ranges_[tag - 1]->text() : QString(); }
QString NRFBeaconsStateWidget::tag_battery_text(int tag) const { return batteries_.value(tag - 1) ? batteries_[tag - 1]->text() : QString(); }

void NRFBeaconsStateWidget::SetCanBeUpdated(bool can)
{
    can_be_updated = can;
}

void NRFBeaconsStateWidget::dataChanged()
{
    // Hidden pages keep their last texts: the engine polls the tags only while this page is shown.
    if (!can_be_updated || !data_)
        return;
    // An empty value reads as 0 and gets the default text, like an unlisted code.
    switch (byte_value(data_, kScanner)) {
    case 1:
        scanner_state_->setText(tr("на связи"));
        break;
    case 2:
        scanner_state_->setText(tr("отключен в настройках"));
        break;
    default:
        scanner_state_->setText(tr("нет связи"));
        break;
    }
    authorised_->setText(byte_value(data_, kAuthorisedInView) == 1 ? tr("да") : tr("нет"));

    const QString in_view = tr("в зоне видимости"), out_of_view = tr("не в зоне видимости");
    const QString discharged = tr("батарея разряжена"), battery_ok = tr("батарея ок");
    for (int group = 0; group < 3; ++group) {
        const quint32 range = bitmap(data_, kRangeGroups[group]);
        const quint32 battery = bitmap(data_, kBatteryGroups[group]);
        for (int b = 0; b < 32; ++b) {
            // For example, group 1 and bit 5 give index 37, the row titled 38, read from mask 0x20
            // of parameters 1654 and 1655.
            const int i = group * 32 + b;
            const quint32 bit = quint32(1) << b;
            ranges_[i]->setText(range & bit ? in_view : out_of_view);
            batteries_[i]->setText(battery & bit ? discharged : battery_ok);
        }
    }
}

NRFBeaconsStateWidget *build_radio_tag_page(const StatePageContext &ctx)
{
    auto *widget = new NRFBeaconsStateWidget(ctx.data, ctx.page_parent);
    widget->setMinimumWidth(640);
    if (ctx.on_state_pass)
        ctx.on_state_pass(widget, [widget] { widget->dataChanged(); });
    else if (ctx.engine)
        QObject::connect(ctx.engine, &usb_handler::state_updated, widget, &NRFBeaconsStateWidget::dataChanged);
    return widget;
}

QString radio_tag_title()
{
    return state_pages::tr_main(QT_TRANSLATE_NOOP("MainWindow", "Радиометки"));
}
