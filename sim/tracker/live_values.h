// Live-looking values of the dictionary parameters for the simulated tracker:
// a position that moves, inputs that change, counters that count.
#pragma once

#include "param_dictionary.h"

#include <QByteArray>

struct LiveContext {
    double t = 0;            // seconds since the tracker started
    quint8 device_type = 0;
    QByteArray imei;         // 15 digits
    double black_box_since = 0;
    double can_update_percent = 0;
    quint8 can_soft = 0x23;  // installed CAN co-processor version, BCD
    QByteArray firmware = "PEXO-FW 3.21.7 (Jun 12 2026)";  // the main firmware's version
};

QByteArray live_value(const TParamInfo &param, const LiveContext &ctx);
// Speed in km/h at time t; the odometer follows it.
double live_speed(double t);
