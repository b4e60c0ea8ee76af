<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>JournalView</name>
    <message>
        <source>под вопросом</source>
        <translation>uncertain</translation>
    </message>
    <message>
        <source>Устройство или IMEI</source>
        <translation>Device or IMEI</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Журнал не читается: %1</source>
        <translation>The journal cannot be read: %1</translation>
    </message>
    <message>
        <source>ожидает</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>выполняется</source>
        <translation>running</translation>
    </message>
    <message>
        <source>готово</source>
        <translation>done</translation>
    </message>
    <message>
        <source>ошибка</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>пропущено</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>Журнал заданий</source>
        <translation>Job journal</translation>
    </message>
    <message>
        <source>Открыть другой…</source>
        <translation>Open another…</translation>
    </message>
    <message>
        <source>Открыть журнал из другого файла</source>
        <translation>Open the journal of another file</translation>
    </message>
    <message>
        <source>IMEI</source>
        <translation>IMEI</translation>
    </message>
    <message>
        <source>Все состояния</source>
        <translation>All states</translation>
    </message>
    <message>
        <source>с</source>
        <translation>from</translation>
    </message>
    <message>
        <source>по</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Задание</source>
        <translation>Job</translation>
    </message>
    <message>
        <source>Действие</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Попытки</source>
        <translation>Attempts</translation>
    </message>
    <message>
        <source>Начато</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>Закончено</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Резервная копия</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Экспорт CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>Журнала нет: %1. Его ведут задания pexo-tool fleet и provision.</source>
        <translation>No journal: %1. The pexo-tool fleet and provision jobs keep it.</translation>
    </message>
    <message>
        <source>Журнал: %1</source>
        <translation>Journal: %1</translation>
    </message>
    <message>
        <source>Открыть журнал</source>
        <translation>Open a journal</translation>
    </message>
    <message>
        <source>Журнал (*.sqlite);;Все файлы (*)</source>
        <translation>Journal (*.sqlite);;All files (*)</translation>
    </message>
    <message>
        <source>Экспорт журнала</source>
        <translation>Export the journal</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Не удаётся записать %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>WorkCare</name>
    <message>
        <source>Журнал заданий…</source>
        <translation>Job journal…</translation>
    </message>
    <message>
        <source>Что сделали задания pexo-tool fleet и provision с каждым трекером</source>
        <translation>What the pexo-tool fleet and provision jobs did with each tracker</translation>
    </message>
</context>
</TS>
