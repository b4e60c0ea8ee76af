/*
 * Shows an editable list of serial ports and turns the user's choice into the port list that a USB
 * link searches. The field is only a draft: commit() copies it into a shared state and into the
 * stored settings, and revert() copies the shared name back. link_source() hands out a function
 * that reads that state and never the widgets, so it can run in another thread. The state's mutex
 * guards both the port source and the taken name.
 */
#include "serial_port_choice.h"

#include "configurator_handler_port.h"
#include "window_settings.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <mutex>

namespace {
const char kPortKey[] = "connection/serial_port";
// A port name is short; a longer one in the stored settings is not ours.
constexpr int kMaxPortName = 256;
} // namespace

// Owned jointly by the widget and the functions link_source() gave out, so it lives until the last
// of them is gone.
struct SerialPortChoice::Shared {
    mutable std::mutex mutex;
    SerialPortSource system = &system_serial_ports;
    QString chosen;  // taken when the user connects

    QList<TSerialPortEntry> system_ports() const
    {
        // The source is copied under the lock but called after it, so a slow listing does not hold
        // up commit(). The mutex is not recursive: call this without holding it.
        SerialPortSource source;
        {
            std::lock_guard<std::mutex> lock(mutex);
            source = system;
        }
        return source ? source() : QList<TSerialPortEntry>();
    }
};

SerialPortChoice::SerialPortChoice(QWidget *parent) : QWidget(parent), shared_(std::make_shared<Shared>())
{
    setObjectName(QStringLiteral("serial_port_choice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("comboBox_serial_port"));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo_->setMinimumContentsLength(18);
    label_->setBuddy(combo_);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("refresh_ports"));
    refresh_->setText(QStringLiteral("⟳"));
    connect(refresh_, &QToolButton::clicked, this, &SerialPortChoice::refresh);
    row->addWidget(label_);
    row->addWidget(combo_, 1);
    row->addWidget(refresh_);
    retranslate();

    QString kept = window_settings()->value(QLatin1String(kPortKey)).toString();
    if (kept.size() > kMaxPortName)
        kept.clear();
    // The stored name counts as taken at once, so a connection made before the widget is ever
    // shown already uses it.
    shared_->chosen = kept;
    // The system's ports are listed when the choice is first shown: asking
    // the system takes longer than the whole window needs to start.
    if (!kept.isEmpty())
        set_chosen(kept);
}

void SerialPortChoice::showEvent(QShowEvent *event)
{
    if (!listed_)
        refresh();
    QWidget::showEvent(event);
}

SerialPortChoice::~SerialPortChoice() = default;

bool SerialPortChoice::is_tracker(const TSerialPortEntry &port)
{
    return port.has_usb_ids && port.vendor_id == CConfiguratorHandlerPort::kUsbVendorId
           && port.product_id == CConfiguratorHandlerPort::kUsbProductId;
}

SerialPortSource SerialPortChoice::link_source() const
{
    std::shared_ptr<Shared> shared = shared_;
    return [shared] {
        QList<TSerialPortEntry> ports = shared->system_ports();
        QString chosen;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            chosen = shared->chosen;
        }
        if (chosen.isEmpty())
            return ports;
        const auto it = std::find_if(ports.begin(), ports.end(), [&](const TSerialPortEntry &p) {
            return p.port_name == chosen && is_tracker(p);
        });
        if (it != ports.end()) {
            // The search takes the last tracker it meets: the chosen one.
            const TSerialPortEntry entry = *it;
            // With trackers A and B and another port C listed, choosing A gives B, C, A.
            ports.erase(it);
            ports.append(entry);
            return ports;
        }
        // A port without the tracker's identifiers, by its name: it stands in
        // for the search, as the tool's --port does.
        TSerialPortEntry named;
        named.port_name = chosen;
        // Gives the entry the tracker's identifiers, since a search by them would pass it over
        // otherwise; alone in the list, it is the only candidate.
        named.has_usb_ids = true;
        named.vendor_id = CConfiguratorHandlerPort::kUsbVendorId;
        named.product_id = CConfiguratorHandlerPort::kUsbProductId;
        return QList<TSerialPortEntry>{named};
    };
}

void SerialPortChoice::set_system_ports(SerialPortSource source)
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // An empty function puts the system's own listing back.
        shared_->system = source ? std::move(source) : SerialPortSource(&system_serial_ports);
    }
    refresh();
}

QList<TSerialPortEntry> SerialPortChoice::listed_ports() const
{
    QList<TSerialPortEntry> ports = shared_->system_ports();
    // Stable, so the system's order stands among the trackers and among the rest.
    std::stable_partition(ports.begin(), ports.end(), &SerialPortChoice::is_tracker);
    return ports;
}

QString SerialPortChoice::chosen() const
{
    const QString text = combo_->currentText();
    // A tracker's label carries a mark, so it is mapped to the bare name in the item data: "COM3 —
    // трекер Pexo" gives "COM3". Text that matches no item is taken as a typed name, without its
    // outer spaces.
    const int index = combo_->findText(text);
    return (index >= 0 ? combo_->itemData(index).toString() : text).trimmed().left(kMaxPortName);
}

void SerialPortChoice::set_chosen(const QString &name)
{
    const int index = combo_->findData(name);
    if (index >= 0)
        combo_->setCurrentIndex(index);
    else
        combo_->setEditText(name);
}

void SerialPortChoice::commit()
{
    const QString name = chosen();
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->chosen = name;
    }
    window_settings()->setValue(QLatin1String(kPortKey), name);
}

void SerialPortChoice::revert()
{
    QString taken;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        taken = shared_->chosen;
    }
    set_chosen(taken);
}

void SerialPortChoice::refresh()
{
    listed_ = true;
    // What the field shows stays, whether listed or typed.
    const QString keep = combo_->count() > 0 || !combo_->currentText().isEmpty() ? chosen() : QString();
    const QList<TSerialPortEntry> ports = listed_ports();
    combo_->clear();
    for (const TSerialPortEntry &p : ports) {
        const QString name = p.port_name.left(kMaxPortName);
        if (is_tracker(p)) {
            combo_->addItem(tr("%1 — трекер Pexo").arg(name), name);
            QFont bold = combo_->font();
            bold.setBold(true);
            combo_->setItemData(combo_->count() - 1, bold, Qt::FontRole);
        } else {
            combo_->addItem(name, name);
        }
    }
    // Filling an empty combo box selects its first item. An empty choice is therefore put back as
    // empty text unless the first port is a tracker; otherwise an unrelated port would look
    // chosen.
    if (!keep.isEmpty() || ports.isEmpty() || !is_tracker(ports.first()))
        set_chosen(keep);
    else
        combo_->setCurrentIndex(0);  // the tracker, when nothing was chosen
}

void SerialPortChoice::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Also called from the constructor, where listed_ is still false, so no ports are asked for.
// Later, refresh() maps the old label to its port name before replacing it, which keeps the choice
// across languages.
void SerialPortChoice::retranslate()
{
    label_->setText(tr("Порт USB:"));
    combo_->lineEdit()->setPlaceholderText(tr("трекер по USB"));
    combo_->setToolTip(tr("Порты системы, порт трекера первым; можно ввести имя любого порта (COM3, /dev/ttyACM0)"));
    refresh_->setToolTip(tr("Обновить список портов"));
    // The tracker's mark in the language of the moment.
    if (listed_ && combo_->count() > 0)
        refresh();
}
