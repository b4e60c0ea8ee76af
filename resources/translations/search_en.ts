<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>SettingsSearchBox</name>
    <message>
        <source>Поиск настройки (Ctrl+F)</source>
        <translation>Find a setting (Ctrl+F)</translation>
    </message>
    <message>
        <source>Найти настройку по названию или подсказке, на русском или английском</source>
        <translation>Find a setting by its name or tooltip, in Russian or English</translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>Nothing found</translation>
    </message>
</context>
<context>
    <name>ChangeMarks</name>
    <message>
        <source>Изменения…</source>
        <translation>Changes…</translation>
    </message>
    <message>
        <source>Что изменено после загрузки настроек, и сравнение с файлом настроек</source>
        <translation>What changed since the settings were read, and a comparison with a settings file</translation>
    </message>
</context>
<context>
    <name>ChangesDialog</name>
    <message>
        <source>вкл</source>
        <translation>on</translation>
    </message>
    <message>
        <source>выкл</source>
        <translation>off</translation>
    </message>
    <message>
        <source>да</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Изменения</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>Сравнить с файлом…</source>
        <translation>Compare with file…</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Было</source>
        <translation>Was</translation>
    </message>
    <message>
        <source>Стало</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Настройки ещё не загружены с устройства или из файла: сравнивать не с чем.</source>
        <translation>No settings have been read from the device or a file yet: there is nothing to compare with.</translation>
    </message>
    <message>
        <source>Изменений нет.</source>
        <translation>No changes.</translation>
    </message>
    <message>
        <source>Изменённых полей: %1</source>
        <translation>Changed fields: %1</translation>
    </message>
    <message>
        <source>Выберите файл настроек</source>
        <translation>Choose a settings file</translation>
    </message>
    <message>
        <source>Файлы настроек (*.psf)</source>
        <translation>Settings files (*.psf)</translation>
    </message>
    <message>
        <source>Не удается открыть файл</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source>Файл повреждён или не является файлом настроек.</source>
        <translation>The file is damaged or is not a settings file.</translation>
    </message>
    <message>
        <source>Файл настроек записан для другого типа устройства: сравнение невозможно.</source>
        <translation>The settings file was written for another device type: it cannot be compared.</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>В файле</source>
        <translation>In the file</translation>
    </message>
    <message>
        <source>Сейчас</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Сравнение с файлом %1: различий нет.</source>
        <translation>Compared with the file %1: no differences.</translation>
    </message>
    <message>
        <source>Сравнение с файлом %1: различных полей: %2</source>
        <translation>Compared with the file %1: %2 fields differ</translation>
    </message>
    <message>
        <source>Настройка</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Поля, которых нет на страницах</source>
        <translation>Fields not shown on the pages</translation>
    </message>
    <message>
        <source>Из них исправлено при загрузке: %1 (значения вне допустимых пределов; будут переданы исправленными).</source>
        <translation>Of them adjusted on loading: %1 (values outside their limits; they will be sent as adjusted).</translation>
    </message>
    <message>
        <source>%1 (исправлено при загрузке)</source>
        <translation>%1 (adjusted on loading)</translation>
    </message>
    <message>
        <source>исправлено при загрузке: было %1, стало %2</source>
        <translation>adjusted on loading: was %1, now %2</translation>
    </message>
</context>
</TS>
