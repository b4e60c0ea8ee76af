// The radio tag settings: how the reader is connected, and the identifiers of
// the tags the device watches for (eight hexadecimal digits each).
#pragma once

#include "settings_pages.h"

#include <QWidget>

class NRFBeaconsSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NRFBeaconsSettingsWidget(const SettingsPageContext &ctx, QWidget *parent = nullptr);

signals:
    void update_set_views();

public slots:
    void GetData();
};
