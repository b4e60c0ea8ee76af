<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>WorkCare</name>
    <message>
        <source>Настройки изменены, но не переданы в устройство и не сохранены в файл.</source>
        <translation>The settings have been changed but neither sent to the device nor saved to a file.</translation>
    </message>
    <message>
        <source>Не сохранять</source>
        <translation>Don&apos;t save</translation>
    </message>
    <message>
        <source>Несохранённые изменения</source>
        <translation>Unsaved changes</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Последние файлы</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <comment>settings to a file</comment>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить изменения в файл настроек?</source>
        <translation>Save the changes to a settings file?</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Файл «%1» не найден, он убран из списка последних файлов.</source>
        <translation>The file “%1” was not found; it has been removed from the recent files.</translation>
    </message>
</context>
</TS>
