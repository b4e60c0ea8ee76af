/*
 * Checks that settings images survive a trip through a file and that saves and loads which cannot
 * succeed do no damage. Typically a DeviceData object is given a device type, some settings are
 * set, its blob is saved, and the file is loaded into a second object to be compared. Other tests
 * write raw bytes, to try files that no save would produce. Each test works in its own temporary
 * folder, which init() puts in place before path() is used. A load can succeed while refusing
 * single records, so the tests look at the report as well as the return value.
 */
#include "device_data.h"
#include "settings_blob.h"
#include "settings_file.h"

#include <QtTest>

#include <memory>

namespace {

// Takes at most `limit` bytes, then fails, like a full disk.
class FailingDevice : public QIODevice
{
public:
    // Opens itself at once, because QIODevice passes writes to writeData() only while the device
    // is open for writing.
    explicit FailingDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        // With a limit of 1000, a longer first write is taken in part and returns 1000, and the
        // next one returns -1. A writer that looks only for -1 on its first call would miss the
        // short count.
        const qint64 room = limit_ - written.size();
        if (room <= 0)
            return -1;
        const qint64 n = qMin(room, len);
        written.append(data, int(n));
        return n;
    }

private:
    qint64 limit_;
};

// A file that cannot be opened reads as empty, so compare the result only with contents that are
// not empty.
QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY leaves only this helper: the test is marked as failed, but its caller carries
// on. The file is closed, and so flushed, when the helper returns.
void write_raw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void round_trip();
    void save_over_longer_file();
    void failed_save_keeps_old_file();
    void write_reports_short_device();
    void load_read_only_file();
    void load_missing_file();
    void load_other_device_type();
    void load_header_only();
    void load_truncated_and_foreign();
    void read_whole_file_data();
    void read_whole_file();

private:
    std::unique_ptr<QTemporaryDir> dir_;  // a fresh folder for every test
    QString path(const char *name) const { return dir_->filePath(QString::fromLatin1(name)); }
};

void TestSettingsFile::init()
{
    // Qt Test calls init() before each test function and each data row. Replacing the pointer
    // destroys the previous QTemporaryDir, which removes its folder.
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
}

void TestSettingsFile::round_trip()
{
    DeviceData a;
    a.apply_device_type(39);
    // Here and below, records of 35, 8, 4 and 1 bytes with various sub-numbers are set, so the
    // round trip covers more than default values.
    a.set_setting(3001, 2, QByteArray("10.0.0.1:20100").leftJustified(32, '\0') + QByteArray("\0\0\x03", 3));
    a.set_setting(3254, 9, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    a.set_setting(3004, 2015, QByteArray("\x01\x3c\x00\x05", 4));
    a.set_setting(3357, 0, QByteArray(1, '\x02'));
    const QByteArray blob = a.build_settings_blob();
    QVERIFY(save_settings_file(path("a.psf"), blob));
    QCOMPARE(read_all(path("a.psf")), blob);  // the file is the upload, byte for byte

    DeviceData b;
    b.apply_device_type(39);
    TApplyReport report;
    QVERIFY(load_settings_file(path("a.psf"), b, &report));
    QCOMPARE(report.rejected, 0);
    QVERIFY(!report.truncated);
    // Rebuilding the blob from the second object compares all the settings at once, not just the
    // four set above.
    QCOMPARE(b.build_settings_blob(), blob);
}

void TestSettingsFile::save_over_longer_file()
{
    // The old file is made far longer than an image, so a save that overwrote it without cutting
    // it to length would leave a tail of x bytes.
    write_raw(path("b.psf"), QByteArray(100000, 'x'));
    DeviceData d;
    d.apply_device_type(40);
    const QByteArray blob = d.build_settings_blob();
    QVERIFY(save_settings_file(path("b.psf"), blob));
    QCOMPARE(read_all(path("b.psf")), blob);
}

void TestSettingsFile::failed_save_keeps_old_file()
{
    // A save that cannot complete leaves no trace: the target here is a folder.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("taken.psf")));
    DeviceData d;
    d.apply_device_type(36);
    QString error;
    // A folder already holds the target name, so the save cannot put its file there. It must say
    // why and leave the folder alone.
    QVERIFY(!save_settings_file(path("taken.psf"), d.build_settings_blob(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(path("taken.psf")).isDir());
    // A missing parent folder is an error too: the save does not create it.
    QVERIFY(!save_settings_file(path("no/such/folder/x.psf"), d.build_settings_blob(), &error));
    // Nothing but the folder we made is left behind (no temporary files).
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("taken.psf")});
}

void TestSettingsFile::write_reports_short_device()
{
    DeviceData d;
    d.apply_device_type(36);
    const QByteArray blob = d.build_settings_blob();
    // The device is full after 1000 bytes, so the test needs an image longer than that.
    FailingDevice full(1000);
    QVERIFY(!write_settings_blob(full, blob));
    // Room for 1048576 bytes lets the whole image through, which shows that the failure above came
    // from the limit and not from the blob.
    FailingDevice roomy(1 << 20);
    QVERIFY(write_settings_blob(roomy, blob));
    QCOMPARE(roomy.written, blob);
}

void TestSettingsFile::load_read_only_file()
{
    DeviceData a;
    a.apply_device_type(36);
    a.set_setting(3104, 0, QByteArray(1, '\x09'));
    QVERIFY(save_settings_file(path("ro.psf"), a.build_settings_blob()));
    // Takes write permission away from everyone, so a load that opened the file for writing as
    // well could be refused.
    QFile::setPermissions(path("ro.psf"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    DeviceData b;
    b.apply_device_type(36);
    QVERIFY(load_settings_file(path("ro.psf"), b));
    QCOMPARE(b.setting(3104, 0), QByteArray(1, '\x09'));
}

void TestSettingsFile::load_missing_file()
{
    DeviceData d;
    d.apply_device_type(36);
    // Set before the load, so that a failed load can be seen to leave the current settings as they
    // were.
    d.set_setting(3104, 0, QByteArray(1, '\x03'));
    QString error;
    QVERIFY(!load_settings_file(path("missing.psf"), d, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(d.setting(3104, 0), QByteArray(1, '\x03'));
}

void TestSettingsFile::load_other_device_type()
{
    DeviceData two;
    two.apply_device_type(38);  // two SIM cards
    two.set_setting(3002, 0, QByteArray("internet").leftJustified(62, '\0'));
    two.set_setting(3002, 1, QByteArray("second").leftJustified(62, '\0'));
    QVERIFY(save_settings_file(path("two.psf"), two.build_settings_blob()));

    DeviceData one;
    one.apply_device_type(36);  // one SIM card
    TApplyReport report;
    // The load succeeds although the second SIM's records do not fit this device type. They are
    // refused one by one and logged, while the rest, including sub-number 0 of record 3002, are
    // applied.
    QVERIFY(load_settings_file(path("two.psf"), one, &report));
    QCOMPARE(one.setting(3002, 0), QByteArray("internet").leftJustified(62, '\0'));
    QVERIFY(report.log.contains(QStringLiteral("Error setting size, ID = 3002 SIZE = 62")));
    QVERIFY(report.log.contains(QStringLiteral("Error setting size, ID = 3003 SIZE = 8")));
    QVERIFY(report.applied > 0);
}

void TestSettingsFile::load_header_only()
{
    // 24 bytes with no record after them still load successfully, with nothing applied and nothing
    // rejected.
    write_raw(path("empty.psf"), QByteArray(24, '\0'));
    DeviceData d;
    d.apply_device_type(36);
    TApplyReport report;
    QVERIFY(load_settings_file(path("empty.psf"), d, &report));
    QCOMPARE(report.applied, 0);
    QCOMPARE(report.rejected, 0);
}

void TestSettingsFile::load_truncated_and_foreign()
{
    DeviceData src;
    src.apply_device_type(36);
    src.set_setting(3104, 0, QByteArray(1, '\x04'));
    // Sub-numbers count from 0, so 95 is radio tag 96.
    src.set_setting(5035, 95, QByteArray("\xAA\xBB\xCC\xDD", 4));
    QByteArray blob = src.build_settings_blob();
    // The radio tag 96 record is last: cut its data short. A wrong tag and header
    // do not matter; only records count.
    blob.chop(2);
    // Replaces 16 bytes with 16, so the records after them keep their positions.
    blob.replace(0, 16, QByteArray(16, '#'));
    write_raw(path("cut.psf"), blob);
    DeviceData d;
    d.apply_device_type(36);
    TApplyReport report;
    // A cut file still loads: the complete records are applied and the truncated flag tells the
    // caller that something was lost.
    QVERIFY(load_settings_file(path("cut.psf"), d, &report));
    QVERIFY(report.truncated);
    QCOMPARE(d.setting(3104, 0), QByteArray(1, '\x04'));
    QCOMPARE(d.setting(5035, 95), QByteArray(4, '\0'));  // never written in part
}

// A file read for checking: whole when it is of a settings file's size, never
// when it is far larger, and said when it cannot be opened.
void TestSettingsFile::read_whole_file_data()
{
    QTest::addColumn<int>("size");  // -1: no file
    QTest::addColumn<int>("result");
    QTest::newRow("no file") << -1 << int(SettingsFileRead::CannotOpen);
    QTest::newRow("empty") << 0 << int(SettingsFileRead::Ok);
    QTest::newRow("a settings file's size") << 2600 << int(SettingsFileRead::Ok);
    // This row and the next fix the limit from both sides: a file of exactly kMaxSettingsFileBytes
    // is read, and one byte more is refused.
    QTest::newRow("the largest taken") << int(kMaxSettingsFileBytes) << int(SettingsFileRead::Ok);
    QTest::newRow("a byte more") << int(kMaxSettingsFileBytes) + 1 << int(SettingsFileRead::TooLarge);
}

void TestSettingsFile::read_whole_file()
{
    QFETCH(int, size);
    QFETCH(int, result);
    const QString file = path("read.psf");
    // The size is -1 when there is to be no file, so it is raised to 0 for the array. The bytes
    // then follow i * 13, cut to 8 bits, so neighbours differ and shifted contents would show.
    QByteArray bytes(qMax(size, 0), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    if (size >= 0)
        write_raw(file, bytes);
    // Filled beforehand to show that a refused read empties the blob and does not leave the caller
    // with old contents.
    QByteArray blob("left over");
    QString error;
    QCOMPARE(int(read_settings_file(file, &blob, &error)), result);
    QCOMPARE(blob, result == int(SettingsFileRead::Ok) ? bytes : QByteArray());
    QCOMPARE(error.isEmpty(), result == int(SettingsFileRead::Ok));
    // Loading into the pages takes the same files and refuses the same ones.
    DeviceData data;
    data.apply_device_type(36);
    // The patterned bytes are not a built image, yet loading them returns true: here the result
    // depends on whether the file can be read and is within the size limit, not on its records.
    QCOMPARE(load_settings_file(file, data), result == int(SettingsFileRead::Ok));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
