/*
 * Builds a column of settings widgets, a choice for the reader's interface and one line for each
 * tag counted in ctx.caps, and refreshes them together. Each child shows its stored value when
 * constructed and writes its own edits; GetData only emits update_set_views, which runs Get_data
 * in all of them.
 */
#include "nrf_beacons_settings_widget.h"

#include "schema_widgets.h"

#include <QLineEdit>
#include <QVBoxLayout>

NRFBeaconsSettingsWidget::NRFBeaconsSettingsWidget(const SettingsPageContext &ctx, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *interface_choice = new combo_widget(choice_params(ctx.data, ctx.caps, setting_place("radio_tags", "interface")), this);
    connect(this, &NRFBeaconsSettingsWidget::update_set_views, interface_choice, &combo_widget::Get_data);
    layout->addWidget(interface_choice);

    for (int i = 0; i < ctx.caps.radio_tag_count; ++i) {
        auto *line = new line_edit_widget(line_params(ctx.data, setting_place("radio_tag", "tag_id", i)), this);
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
