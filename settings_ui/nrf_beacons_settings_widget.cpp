/*
 * Builds one combo box for the reader's interface and one hexadecimal line per radio tag the
 * device supports, each bound to its own field of the settings data. The child widgets read and
 * write their fields themselves. GetData only emits update_set_views, which makes every child read
 * its field again.
 */
#include "nrf_beacons_settings_widget.h"

#include "combo_widget.h"
#include "line_edit_widget.h"
#include "param_dictionary.h"

#include <QLineEdit>
#include <QVBoxLayout>

NRFBeaconsSettingsWidget::NRFBeaconsSettingsWidget(const SettingsPageContext &ctx, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);

    TComboParams reader;
    reader.label = tr("Интерфейс подключения считывателя радиометок");
    reader.storage = SettingField(ctx.data, 5034);
    reader.value_type = PARAM_U8;
    // The interface names stay as they are in every language.
    reader.items = QStringList{tr("Выключен"), QStringLiteral("RS-232"), QStringLiteral("RS-485")};
    auto *interface_choice = new combo_widget(reader, this);
    connect(this, &NRFBeaconsSettingsWidget::update_set_views, interface_choice, &combo_widget::Get_data);
    layout->addWidget(interface_choice);

    for (int i = 0; i < ctx.caps.radio_tag_count; ++i) {
        TLineEditParams tag;
        tag.label = tr("Радиометка %1").arg(i + 1);
        // The tag's position from 0 is the sub-index of record 5035; the label counts from 1.
        tag.storage = SettingField(ctx.data, 5035, quint16(i));
        tag.length = 4;
        // The mask takes hexadecimal digits only and turns letters into capitals.
        tag.input_mask = QStringLiteral(">HHHHHHHH");
        tag.kind = TLineEditParams::HexUint32;
        auto *line = new line_edit_widget(tag, this);
        // Eight digits need no more; the column of identifiers stays aligned.
        line->editor()->setFixedWidth(line->editor()->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDD")) + 24);
        connect(this, &NRFBeaconsSettingsWidget::update_set_views, line, &line_edit_widget::Get_data);
        layout->addWidget(line);
    }
    layout->addStretch();
}

void NRFBeaconsSettingsWidget::GetData()
{
    emit update_set_views();
}
