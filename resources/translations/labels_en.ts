<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>LabelPrinter</name>
    <message>
        <source>:/labels/RK-24.png</source>
        <translation>:/labels/RK-24.png</translation>
    </message>
    <message>
        <source>:/labels/RK-23.png</source>
        <translation>:/labels/RK-23.png</translation>
    </message>
    <message>
        <source>:/labels/RK-22.png</source>
        <translation>:/labels/RK-22.png</translation>
    </message>
    <message>
        <source>:/labels/RK-21.png</source>
        <translation>:/labels/RK-21.png</translation>
    </message>
    <message>
        <source>:/labels/RK-25.png</source>
        <translation>:/labels/RK-25.png</translation>
    </message>
    <message>
        <source>:/labels/RK-31.png</source>
        <translation>:/labels/RK-31.png</translation>
    </message>
    <message>
        <source>:/labels/RK-32.png</source>
        <translation>:/labels/RK-32.png</translation>
    </message>
    <message>
        <source>:/labels/LIRAT-E3.png</source>
        <translation>:/labels/LIRAT-E3.png</translation>
    </message>
    <message>
        <source>Январь</source>
        <translation>January</translation>
    </message>
    <message>
        <source>Февраль</source>
        <translation>February</translation>
    </message>
    <message>
        <source>Март</source>
        <translation>March</translation>
    </message>
    <message>
        <source>Апрель</source>
        <translation>April</translation>
    </message>
    <message>
        <source>Май</source>
        <translation>May</translation>
    </message>
    <message>
        <source>Июнь</source>
        <translation>June</translation>
    </message>
    <message>
        <source>Июль</source>
        <translation>July</translation>
    </message>
    <message>
        <source>Август</source>
        <translation>August</translation>
    </message>
    <message>
        <source>Сентябрь</source>
        <translation>September</translation>
    </message>
    <message>
        <source>Октябрь</source>
        <translation>October</translation>
    </message>
    <message>
        <source>Ноябрь</source>
        <translation>November</translation>
    </message>
    <message>
        <source>Декабрь</source>
        <translation>December</translation>
    </message>
    <message>
        <source>Выпущено: %1 %2
Сделано в России</source>
        <translation>Issued: %1 %2
Made in Russia</translation>
    </message>
    <message>
        <source>IMEI: %1</source>
        <translation>IMEI: %1</translation>
    </message>
    <message>
        <source>Разрешение %1 точек на дюйм вне пределов 1..%2</source>
        <translation>A resolution of %1 dpi is outside 1..%2</translation>
    </message>
    <message>
        <source>Не хватает памяти для этикетки</source>
        <translation>Not enough memory for the label</translation>
    </message>
    <message>
        <source>Идентификатор для QR-кода пуст</source>
        <translation>The identifier for the QR code is empty</translation>
    </message>
    <message>
        <source>Идентификатор «%1» не помещается в QR-код</source>
        <translation>The identifier "%1" does not fit in a QR code</translation>
    </message>
    <message>
        <source>Нет изображения этикетки</source>
        <translation>No label image</translation>
    </message>
    <message>
        <source>Не задан размер этикетки</source>
        <translation>The label size is not set</translation>
    </message>
    <message>
        <source>Принтер «%1» не найден</source>
        <translation>Printer "%1" not found</translation>
    </message>
    <message>
        <source>Не удалось начать печать на принтере «%1»</source>
        <translation>Could not start printing on printer "%1"</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1</source>
        <translation>Could not write the file %1</translation>
    </message>
    <message>
        <source>Не удалось завершить печать</source>
        <translation>Could not finish printing</translation>
    </message>
</context>
<context>
    <name>LabelController</name>
    <message>
        <source>Дождитесь пока будет считан IMEI</source>
        <translation>Wait until the IMEI has been read</translation>
    </message>
    <message>
        <source>Не заданы настройки принтера для печати больших этикеток</source>
        <translation>The printer for large labels is not set up</translation>
    </message>
    <message>
        <source>Печать этикеток на странице диагностики</source>
        <translation>Label printing on the diagnostics page</translation>
    </message>
    <message>
        <source>Производственная линия</source>
        <translation>Production line</translation>
    </message>
    <message>
        <source>Устройство не подключено</source>
        <translation>The device is not connected</translation>
    </message>
    <message>
        <source>Этикетка не напечатана: %1</source>
        <translation>The label was not printed: %1</translation>
    </message>
</context>
</TS>
