// The CAN co-processor information as the window shows it, translated in the
// context "MainWindow" by whatever catalogue is installed.
#pragma once

#include "can_boot_info.h"

#include <QString>

// "Версия процессора: X03-1a-05\n": hardware in decimal, model and version as
// two lower-case hexadecimal digits.
QString can_version_line(const TCan_boot_inf &info);

// The whole text of the information label; the program and frame interval
// lines only where they are known (non-zero).
QString can_info_text(const TCan_boot_inf &info, float percent, const TCan_program_state &program);

// The update percentage truncated toward zero; a value that is not finite, or
// below zero, reads as 0, and the result stays within 0..255.
int can_percent_truncated(float percent);
