// What changed since the settings were last read, loaded or written (what
// arrival adjusted included), marked where the user looks: a dot on each
// settings tab that shows a changed field, known from the settings document
// and the schema (so a page never built has its dot too), the changed fields'
// names in bold on the pages built, and the "Изменения…" button with the list.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class DeviceData;
class QBoxLayout;
class QPushButton;
class QTabWidget;
class QWidget;
class SettingsDocument;
class SettingsSearchBox;

class ChangeMarks : public QObject
{
    Q_OBJECT

public:
    struct Sources {
        DeviceData *data = nullptr;                 // the image now
        const SettingsDocument *document = nullptr;  // its baseline
        QTabWidget *tabs = nullptr;                  // the settings tabs marked
        SettingsSearchBox *search = nullptr;         // names the fields and their pages
        std::function<bool()> english;               // the changes list in English
    };

    // The button goes into `row` at `position`, on `host`.
    ChangeMarks(Sources sources, QWidget *host, QBoxLayout *row, int position, QObject *parent = nullptr);

    QPushButton *button() const { return button_; }

public slots:
    // One refresh for a burst of writes, once the event loop turns.
    void schedule();
    // Marks the changed fields and tabs now.
    void refresh();
    // The list of changed fields, and the comparison with a file.
    void show_changes();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();

    Sources sources_;
    QPushButton *button_;
    bool scheduled_ = false;
    QList<QPointer<QWidget>> marked_;
    QIcon dot_;
};
