// For every parameter the device type has: whether its value goes to the
// servers with every track point, periodically, or when it changes (record
// 3004, sub-id = the parameter id).
//
// Several hundred rows of three widgets each would make every page assembly,
// language switch and first look slow and heavy, so the grid gets its rows'
// widgets only as they scroll into view; rows keep their height and columns
// their width meanwhile. No row writes the image by being built or refreshed
// (settings are brought into the rows' ranges when they arrive), so what is
// sent never depends on what was looked at.
#pragma once

#include "check_edit_widget.h"
#include "settings_refresh.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <QWidget>

class DeviceData;
class QGridLayout;
class QLabel;
class QObject;
class QScrollArea;

class TranslationSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    // language: 0 Russian names of the parameters, anything else English.
    TranslationSettingsWidget(DeviceData *data, quint8 language, QWidget *parent = nullptr);

    // One shown parameter: its name and the three columns (a column without a
    // check box is empty).
    struct Row {
        quint16 id;
        QString name;
        TCheckEditParams column[3];
    };
    // Group headings and parameter rows in the order shown; a heading has id 0.
    const QVector<Row> &rows() const { return rows_; }
    // The heading of column 0 (names) to 3.
    QString heading(int column) const { return column >= 0 && column < 4 ? headings[column] : QString(); }

    // The grid exists (the widget has been shown).
    bool rows_built() const { return grid != nullptr; }
    // The widgets of a built row: the name label, and the widget of column
    // 1..3 (nullptr where the column is empty or the row is not built).
    QLabel *name_label(quint16 id) const;
    check_edit_widget *cell(quint16 id, int column) const;
    // Builds the grid and every row's widgets now.
    void build_rows();
    // Scrolls the enclosing scroll area to the parameter's row, as a user
    // would, and so builds it.
    void show_row(quint16 id);

    // Where the grid lays out the column headings (column 0..3) and the name
    // of row `index`, in this widget's coordinates; invalid before the grid.
    QRect heading_rect(int column) const;
    QRect name_rect(int index) const;

    // Puts a new widget into the window's transmission scroll area, styled as
    // the page wants and refreshed by `on_refresh` (unset: never); the
    // previous one is discarded. The headings and the names stay in view while
    // the grid scrolls under them.
    static TranslationSettingsWidget *install(QScrollArea *area, DeviceData *data, quint8 language,
                                              const SettingsRefresh &on_refresh);

signals:
    void update_set_views();

public slots:
    void GetData();

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *at(quint16 id, int column) const;
    int index_of(quint16 id) const;
    void prepare_grid();
    void build_row(int index);
    void release_row(int index, const QWidget *focus);
    // Builds the rows in view and half a view around it.
    void fill_visible();

    DeviceData *data_ = nullptr;
    QGridLayout *grid = nullptr;
    QVector<Row> rows_;
    QString headings[4];
    QVector<bool> row_built;
    int names_width_ = 0;  // the names column, longer names cut short
    // The numbers of unticked boxes in rows given back (row * 3 + column):
    // ticked again after the row is built anew, they give the number typed.
    // A refresh forgets them, as it resets the numbers of built rows.
    QHash<int, int> unticked_numbers_;
};
