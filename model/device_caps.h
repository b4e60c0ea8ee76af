// What a device type has: counts of repeated items and optional features. It
// decides which setting records exist and are sent, and which pages are built.
#pragma once

#include <QtGlobal>

struct TDeviceCaps {
    quint8 sim_count = 0;
    quint8 digital_input_count = 0;
    quint8 digital_output_count = 0;
    quint8 analog_input_count = 0;
    quint8 aux_input_count = 0;
    quint8 frequency_input_count = 0;
    quint8 frequency_output_count = 0;
    quint8 pulse_input_count = 0;
    quint8 fuel_sensor_count = 0;
    quint8 key_count = 0;
    quint8 temp_sensor_count = 0;
    quint8 phone_count = 0;
    quint8 geozone_count = 0;
    quint8 scenario_count = 0;
    quint8 tamper_count = 0;
    quint8 server_count = 0;
    quint8 multi_input_count = 0;
    quint8 ext_input_count = 0;
    quint8 ext_output_count = 0;
    quint8 radio_tag_count = 0;
    quint8 has_authorisation = 0;
    quint8 has_accelerometer = 0;
    quint8 has_motohours = 0;
    quint8 has_camera = 0;
    quint8 has_alarm_button = 0;
    quint8 fixed_ignition_input = 0;
    quint8 has_battery_voltage = 0;
    quint8 has_battery_charge = 0;
    quint8 has_can = 0;
    quint8 has_can_special = 0;
    quint8 has_can_states = 0;
    quint8 has_can_values = 0;
    quint8 has_can_lamps = 0;
    quint8 has_voice_call = 0;
    quint8 has_inertial_navigation = 0;
    quint8 has_extension_board = 0;
    quint8 has_radio_tags = 0;
    quint8 has_scales = 0;
};

// The largest count any device type uses: storage is sized for these.
namespace caps_max {
constexpr int sim = 2, digital_input = 4, digital_output = 4, analog_input = 4,
              frequency_input = 4, frequency_output = 1, pulse_input = 4, fuel_sensor = 5,
              key = 10, temp_sensor = 10, phone = 10, geozone = 50, scenario = 25,
              tamper = 2, server = 4, multi_input = 4, ext_input = 15, ext_output = 15,
              radio_tag = 96;
}

// The eight known device type codes, in ascending order.
constexpr quint8 kDeviceTypes[] = {36, 37, 38, 39, 40, 41, 42, 45};
constexpr quint8 kDefaultDeviceType = 36;

bool is_known_device_type(int code);
// Fills caps for a known code and returns true; any other code leaves caps as they were.
bool apply_device_type(TDeviceCaps &caps, int code);
