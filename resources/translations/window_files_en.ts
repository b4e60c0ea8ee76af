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
<context>
    <name>LogSearch</name>
    <message>
        <source>Найти в журнале</source>
        <translation>Find in the log</translation>
    </message>
    <message>
        <source>Следующее совпадение: Enter или F3, предыдущее: Shift+Enter или Shift+F3</source>
        <translation>Next match: Enter or F3, previous: Shift+Enter or Shift+F3</translation>
    </message>
    <message>
        <source>Предыдущее совпадение (Shift+F3)</source>
        <translation>Previous match (Shift+F3)</translation>
    </message>
    <message>
        <source>Следующее совпадение (F3)</source>
        <translation>Next match (F3)</translation>
    </message>
    <message>
        <source>Показывать только строки с текстом</source>
        <translation>Show only the lines with the text</translation>
    </message>
    <message>
        <source>Остальные строки скрыты, но остаются в журнале и сохраняются в файл</source>
        <translation>The other lines are hidden, but stay in the log and are saved to the file</translation>
    </message>
    <message>
        <source>Не найдено</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>%1 из %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>Совпадений: %1</source>
        <translation>Matches: %1</translation>
    </message>
    <message>
        <source>Строк: %1 из %2</source>
        <translation>Lines: %1 of %2</translation>
    </message>
</context>
</TS>
