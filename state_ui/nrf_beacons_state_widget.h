// The radio tag state page: the scanner, whether an authorised tag is in view,
// and one line per tag with its range and battery state.
#pragma once

#include <QVector>
#include <QWidget>

class DeviceData;
class QLabel;

class NRFBeaconsStateWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTagCount = 96;

    explicit NRFBeaconsStateWidget(const DeviceData *data, QWidget *parent = nullptr);

    // Read-only views of the labels, for the page's users and tests.
    QString scanner_text() const;
    QString authorised_text() const;
    QString tag_name_text(int tag) const;     // tag 1..96
    QString tag_range_text(int tag) const;
    QString tag_battery_text(int tag) const;

public slots:
    // Rewrites the labels from the state store, only while the page is selected.
    void dataChanged();
    void SetCanBeUpdated(bool can);

private:
    const DeviceData *data_;
    bool can_be_updated = false;
    QLabel *scanner_state_ = nullptr;
    QLabel *authorised_ = nullptr;
    QVector<QLabel *> names_;
    QVector<QLabel *> ranges_;
    QVector<QLabel *> batteries_;
};
