// pexo-tool's subcommands. Each takes the arguments after its name and returns
// the process exit status; errors are one line on standard error.
#pragma once

#include <QStringList>

int run_psf_command(const QStringList &args);
int run_qr_command(const QStringList &args);
int run_device_command(const QStringList &args);
int run_devices_command(const QStringList &args);
int run_canfw_command(const QStringList &args);
int run_label_command(const QStringList &args);
int run_schema_command(const QStringList &args);
int run_journal_command(const QStringList &args);
int run_fleet_command(const QStringList &args);
int run_provision_command(const QStringList &args);
