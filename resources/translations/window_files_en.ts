<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>Показать эту справку.</source>
        <translation>Show this help.</translation>
    </message>
    <message>
        <source>Показать версию программы.</source>
        <translation>Show the program's version.</translation>
    </message>
    <message>
        <source>Выводить отладочные сообщения и в терминал (они всегда пишутся в журнал отладки в папке данных программы).</source>
        <translation>Print the debug lines on the terminal too (they always go to the debug log in the program's data folder).</translation>
    </message>
    <message>
        <source>Конфигуратор трекеров Pexo.</source>
        <translation>Configurator of Pexo trackers.</translation>
    </message>
</context>
<context>
    <name>LogFolderAction</name>
    <message>
        <source>Открыть папку журнала отладки</source>
        <translation>Open the debug log folder</translation>
    </message>
    <message>
        <source>Папка с журналом отладки программы: %1</source>
        <translation>The folder of the program's debug log: %1</translation>
    </message>
    <message>
        <source>Журнал отладки</source>
        <translation>Debug log</translation>
    </message>
    <message>
        <source>Не удалось открыть папку. Журнал отладки находится в папке:
%1</source>
        <translation>The folder could not be opened. The debug log is in the folder:
%1</translation>
    </message>
</context>
<context>
    <name>WorkCare</name>
    <message>
        <source>Настройки сохранены в файл %1</source>
        <translation>Settings saved to %1</translation>
    </message>
    <message>
        <source>Журнал заданий сохранён в файл %1</source>
        <translation>Job journal saved to %1</translation>
    </message>
</context>
<context>
    <name>SettingsMenu</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Считать настройки из устройства</source>
        <translation>Read settings from the device</translation>
    </message>
    <message>
        <source>Найти настройку…</source>
        <translation>Find a setting…</translation>
    </message>
</context>
</TS>
