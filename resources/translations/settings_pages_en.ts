<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Наименование геозоны</source>
        <translation>Geofence name</translation>
    </message>
    <message>
        <source>Добавить ключи</source>
        <translation>Add keys</translation>
    </message>
    <message>
        <source>Добавить датчики</source>
        <translation>Add sensors</translation>
    </message>
    <message>
        <source>Обновить ПО CAN-процессора</source>
        <translation>Update the CAN processor firmware</translation>
    </message>
    <message>
        <source>Информация о CAN-процессоре:
</source>
        <translation>CAN processor information:
</translation>
    </message>
</context>
<context>
    <name>CanUpdateController</name>
    <message>
        <source>Обновить ПО CAN-процессора</source>
        <translation>Update the CAN processor firmware</translation>
    </message>
</context>
</TS>