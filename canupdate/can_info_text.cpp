/*
 * Formats the co-processor data as translated lines that each end in a newline, so can_info_text
 * can build the label by plain appending.
 */
#include "can_info_text.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString tr_main(const char *text)
{
    // QT_TRANSLATE_NOOP only marks a string for extraction; the lookup happens here, and its
    // context must equal the one in the macros.
    return QCoreApplication::translate("MainWindow", text);
}

QString hex2(quint8 v)
{
    // Padded with a zero to two digits: 5 gives "05", 26 gives "1a".
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

} // namespace

QString can_version_line(const TCan_boot_inf &info)
{
    return tr_main(QT_TRANSLATE_NOOP("MainWindow", "Версия процессора: X0%1-%2-%3\n"))
        .arg(info.hard)
        .arg(hex2(info.model), hex2(info.soft));
}

// 99.9 gives 99 and 300 gives 255, while positive infinity is caught by the first test and gives
// 0.
int can_percent_truncated(float percent)
{
    // The value comes from the tracker: never convert what an int cannot hold.
    if (!std::isfinite(percent) || percent <= 0.0f)
        return 0;
    if (percent >= 255.0f)
        return 255;
    return int(percent);
}

QString can_info_text(const TCan_boot_inf &info, float percent, const TCan_program_state &program)
{
    QString text = tr_main(QT_TRANSLATE_NOOP("MainWindow", "Информация о CAN-процессоре:\n"));
    text += can_version_line(info);
    text += tr_main(QT_TRANSLATE_NOOP("MainWindow", "Дата прошивки: %1.%2.%3\n"))
                .arg(hex2(info.fw_day), hex2(info.fw_month), hex2(info.fw_year));
    if (program.program != 0)
        text += tr_main(QT_TRANSLATE_NOOP("MainWindow", "Текущий номер программы: %1\n")).arg(program.program);
    if (program.frame_interval != 0)
        text += tr_main(QT_TRANSLATE_NOOP("MainWindow", "Текущий интервал между кадрами: %1\n"))
                    .arg(program.frame_interval);
    // Unlike the two lines above, this one is shown for zero too.
    text += tr_main(QT_TRANSLATE_NOOP("MainWindow", "Процент обновления ПО CAN процессора: %1\n"))
                .arg(can_percent_truncated(percent));
    return text;
}
