#include "translation_settings_widget.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "schema_widgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocumentFragment>

namespace {

// Group headings in the order they are shown; each stands before the first
// parameter with its id. A heading whose id the dictionary lacks (the Carrier
// DataCold group) still shows, at its place between the others.
const struct {
    quint16 id;
    const char *text;
} kGroups[] = {
    {2, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Системные датчики</b>")},
    {101, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Навигационные датчики</b>")},
    {1001, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Входы/выходы</b>")},
    {2001, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Датчики сотовой сети</b>")},
    {2101, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Датчики CAN-шины</b>")},
    {1401, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Датчики Carrier DataCold</b>")},
    {1650, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Датчики Радиометок</b>")},
    {1670, QT_TRANSLATE_NOOP("TranslationSettingsWidget", "<b>Датчики весов Тензо-М</b>")},
};
constexpr int kGroupCount = int(sizeof kGroups / sizeof kGroups[0]);

QString tr_own(const char *text)
{
    return QCoreApplication::translate("TranslationSettingsWidget", text);
}

QStyle *fusion_style()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

TranslationSettingsWidget::TranslationSettingsWidget(DeviceData *data, quint8 language, QWidget *parent)
    : QWidget(parent), data_(data)
{
    // The columns are the fields of the transmission record.
    static const char *const kColumns[] = {"with_track_point", "every_s", "on_change_by"};
    const TDeviceCaps caps = data_->caps();
    headings[0] = tr("<b>Наименование датчика</b>");
    for (int c = 0; c < 3; ++c)
        headings[c + 1] =
            QStringLiteral("<b>%1</b>").arg(place_label(setting_place("transmit", kColumns[c])).toHtmlEscaped());

    const TParamInfo *table = param_table();
    int next_group = 0;
    auto add_groups_up_to = [&](int last) {
        for (; next_group <= last && next_group < kGroupCount; ++next_group)
            rows_.append(Row{0, tr_own(kGroups[next_group].text), {}});
    };
    for (int i = 1; i < kParamCount; ++i) {
        const TParamInfo &param = table[i];
        const quint16 u = param.id;
        for (int g = next_group; g < kGroupCount; ++g)
            if (kGroups[g].id == u)
                add_groups_up_to(g);
        if (!setting_place("transmit", kColumns[0], u).shown(caps))
            continue;
        Row row{u, QString::fromUtf8(language == 0 ? param.name_ru : param.name_en), {}};
        for (int c = 0; c < 3; ++c) {
            const TSettingPlace place = setting_place("transmit", kColumns[c], u);
            if (place.shown(caps)) {
                row.column[c] = number_params(data_, caps, place, false);
            } else {
                // An empty column: no box, no number.
                row.column[c].storage = SettingField(data_, place.id, place.sub, place.field->offset);
                row.column[c].tooltip = schema_text(place.field->tooltip);
            }
        }
        rows_.append(row);
    }
    add_groups_up_to(kGroupCount - 1);
}

void TranslationSettingsWidget::prepare_grid()
{
    if (grid)
        return;
    row_built.fill(false, rows_.size());
    grid = new QGridLayout(this);
    // Rows of one height, spacing included, whether their widgets exist or not:
    // nothing moves when a row is built.
    grid->setVerticalSpacing(0);
    for (int c = 0; c < 4; ++c) {
        auto *heading = new QLabel(headings[c], this);
        heading->setTextFormat(Qt::RichText);
        grid->addWidget(heading, 0, c);
    }
    // The widest widget of each column, measured on samples in this widget's style.
    TCheckEditParams sample;
    sample.has_check = true;
    int widths[3] = {0, 0, 0};
    int height = 0;
    for (int c = 0; c < 3; ++c) {
        for (const bool spin : {false, true}) {
            sample.has_spin = spin;
            sample.minimum = 1;
            sample.maximum = c == 1 ? 65535 : 255;
            check_edit_widget probe(sample, this);
            probe.ensurePolished();
            widths[c] = qMax(widths[c], probe.sizeHint().width());
            height = qMax(height, probe.sizeHint().height());
        }
    }
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics plain_metrics(font()), bold_metrics(bold);
    int names = bold_metrics.horizontalAdvance(headings[0]);
    for (const Row &row : qAsConst(rows_))
        if (row.id)
            names = qMax(names, plain_metrics.horizontalAdvance(row.name));
    // A few CAN names run to sixty letters: cut short (whole in their tooltip),
    // they leave room for the three columns at the window's usual size.
    names_width_ = qMin(names, qMax(bold_metrics.horizontalAdvance(headings[0]), plain_metrics.averageCharWidth() * 42));
    height = qMax(height, plain_metrics.height()) + 6;
    grid->setColumnMinimumWidth(0, names_width_ + 8);
    for (int c = 0; c < 3; ++c)
        grid->setColumnMinimumWidth(c + 1, widths[c]);
    for (int i = 0; i < rows_.size(); ++i) {
        grid->setRowMinimumHeight(i + 1, height);
        if (!rows_[i].id)
            build_row(i);
    }
    grid->setColumnStretch(4, 2);
}

void TranslationSettingsWidget::build_row(int index)
{
    if (row_built[index])
        return;
    row_built[index] = true;
    const Row &row = rows_[index];
    const int r = index + 1;
    auto *name = new QLabel(row.name, this);
    name->setTextFormat(row.id ? Qt::PlainText : Qt::RichText);
    if (row.id) {
        const QString shown = name->fontMetrics().elidedText(row.name, Qt::ElideRight, names_width_);
        if (shown != row.name) {
            name->setText(shown);
            name->setToolTip(row.name);
        }
    }
    grid->addWidget(name, r, 0);
    name->show();
    if (!row.id)
        return;
    for (int c = 0; c < 3; ++c) {
        const TCheckEditParams &p = row.column[c];
        if (!p.has_check && !p.has_spin)
            continue;
        auto *w = new check_edit_widget(p, this);
        connect(this, &TranslationSettingsWidget::update_set_views, w, &check_edit_widget::Get_data);
        const auto kept = unticked_numbers_.constFind(index * 3 + c);
        if (kept != unticked_numbers_.cend()) {
            w->set_unticked_number(*kept);
            unticked_numbers_.erase(kept);
        }
        grid->addWidget(w, r, c + 1);
        w->show();
    }
}

void TranslationSettingsWidget::release_row(int index, const QWidget *focus)
{
    QList<QWidget *> widgets;
    for (int c = 0; c < 4; ++c)
        if (QLayoutItem *item = grid->itemAtPosition(index + 1, c))
            if (QWidget *w = item->widget()) {
                if (focus && (w == focus || w->isAncestorOf(focus)))
                    return;
                widgets << w;
            }
    row_built[index] = false;
    for (int c = 0; c < 3; ++c)
        if (QLayoutItem *item = grid->itemAtPosition(index + 1, c + 1))
            if (auto *cell = qobject_cast<check_edit_widget *>(item->widget()))
                if (cell->unticked_number() >= 0)
                    unticked_numbers_.insert(index * 3 + c, cell->unticked_number());
    for (QWidget *w : qAsConst(widgets)) {
        grid->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
}

void TranslationSettingsWidget::build_rows()
{
    prepare_grid();
    for (int i = 0; i < rows_.size(); ++i)
        build_row(i);
}

void TranslationSettingsWidget::fill_visible()
{
    if (!grid || !isVisible())
        return;
    const QRect seen = visibleRegion().boundingRect();
    if (seen.isEmpty())
        return;
    const QRect wanted = seen.adjusted(0, -seen.height() / 2, 0, seen.height() / 2);
    grid->activate();
    // Squeezed until the scroll area gives it its full height: the rows would
    // all seem in view. The resize that follows comes back here.
    if (height() < grid->minimumSize().height())
        return;
    // Rows two views away give their widgets back, so that scrolling through
    // the page does not keep every row; a row with the focus stays.
    const QRect kept = seen.adjusted(0, -2 * seen.height(), 0, 2 * seen.height());
    const QWidget *focus = QApplication::focusWidget();
    bool added = false;
    for (int i = 0; i < rows_.size(); ++i) {
        if (row_built[i]) {
            const QRect cell = grid->cellRect(i + 1, 0);
            if (rows_[i].id && cell.isValid() && (cell.bottom() < kept.top() || cell.top() > kept.bottom()))
                release_row(i, focus);
            continue;
        }
        // Not laid out yet: the resize that lays it out comes back here.
        const QRect cell = grid->cellRect(i + 1, 0);
        if (!cell.isValid() || cell.bottom() < wanted.top() || cell.top() > wanted.bottom())
            continue;
        build_row(i);
        added = true;
    }
    // Placed before they are painted.
    if (added)
        grid->activate();
}

int TranslationSettingsWidget::index_of(quint16 id) const
{
    for (int i = 0; id && i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return i;
    return -1;
}

void TranslationSettingsWidget::show_row(quint16 id)
{
    const int i = index_of(id);
    if (!grid || i < 0)
        return;
    grid->activate();
    // The full height now, as the scroll area would give it at its next pass.
    if (height() < grid->minimumSize().height())
        resize(width(), grid->minimumSize().height());
    const QRect cell = grid->cellRect(i + 1, 0);
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureVisible(cell.center().x(), cell.center().y(), 0, cell.height());
            break;
        }
    }
    fill_visible();
}

QWidget *TranslationSettingsWidget::at(quint16 id, int column) const
{
    const int i = index_of(id);
    if (!grid || i < 0 || !row_built[i])
        return nullptr;
    // Grid row 0 holds the column headings.
    QLayoutItem *item = grid->itemAtPosition(i + 1, column);
    return item ? item->widget() : nullptr;
}

QLabel *TranslationSettingsWidget::name_label(quint16 id) const
{
    return qobject_cast<QLabel *>(at(id, 0));
}

check_edit_widget *TranslationSettingsWidget::cell(quint16 id, int column) const
{
    return column >= 1 && column <= 3 ? qobject_cast<check_edit_widget *>(at(id, column)) : nullptr;
}

void TranslationSettingsWidget::GetData()
{
    unticked_numbers_.clear();
    emit update_set_views();
}

void TranslationSettingsWidget::showEvent(QShowEvent *event)
{
    prepare_grid();
    QWidget::showEvent(event);
    fill_visible();
}

void TranslationSettingsWidget::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fill_visible();
}

void TranslationSettingsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fill_visible();
}

QRect TranslationSettingsWidget::heading_rect(int column) const
{
    return grid ? grid->cellRect(0, column) : QRect();
}

QRect TranslationSettingsWidget::name_rect(int index) const
{
    return grid && index >= 0 && index < rows_.size() ? grid->cellRect(index + 1, 0) : QRect();
}

namespace {

// The headings row and the names column painted over the scroll area's
// viewport, each shown only while the grid has scrolled away from its own:
// the headings while scrolled down, the names while scrolled to the right.
class FrozenStrip : public QWidget
{
public:
    enum Edge { Headings, Names };
    FrozenStrip(Edge edge, QScrollArea *area, TranslationSettingsWidget *page)
        : QWidget(area->viewport()), edge_(edge), area_(area), page_(page)
    {
        setObjectName(edge == Headings ? QStringLiteral("frozen_headings") : QStringLiteral("frozen_names"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void follow()
    {
        const QRect first = page_->heading_rect(0);
        const bool laid_out = page_->rows_built() && first.isValid() && area_->widget() == page_;
        const int top = first.bottom() + 1;
        const bool scrolled = edge_ == Headings ? area_->verticalScrollBar()->value() > 0
                                                : area_->horizontalScrollBar()->value() > 0;
        setVisible(laid_out && scrolled);
        if (!isVisible())
            return;
        const QRect view = area_->viewport()->rect();
        if (edge_ == Headings)
            setGeometry(0, 0, view.width(), top);
        else
            setGeometry(0, 0, names_width(), view.height());
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont bold = font();
        bold.setBold(true);
        const QPoint shift = page_->pos();  // negative while scrolled
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        if (edge_ == Headings) {
            painter.setFont(bold);
            for (int c = 3; c >= 0; --c) {
                QRect r = page_->heading_rect(c);
                // The names' heading stays above the names; the others move with their columns.
                if (c == 0 && shift.x() < 0) {
                    r.setRight(names_width() - 4);
                    painter.fillRect(QRect(0, 0, names_width(), height()), Qt::white);
                } else {
                    r.translate(shift.x(), 0);
                }
                painter.drawText(r, flags, painter.fontMetrics().elidedText(plain(page_->heading(c)), Qt::ElideRight,
                                                                            r.width()));
            }
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(0, height() - 1, width(), height() - 1);
            return;
        }
        const QRect view(0, -shift.y(), width(), height());
        const QVector<TranslationSettingsWidget::Row> &rows = page_->rows();
        for (int i = 0; i < rows.size(); ++i) {
            QRect r = page_->name_rect(i);
            if (!r.isValid() || r.bottom() < view.top() || r.top() > view.bottom())
                continue;
            r.setRight(qMin(r.right(), width() - 4));
            painter.setFont(rows[i].id ? font() : bold);
            const QString text = rows[i].id ? rows[i].name : plain(rows[i].name);
            painter.drawText(r.translated(0, shift.y()), flags,
                             painter.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
        }
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(width() - 1, 0, width() - 1, height());
    }

private:
    static QString plain(const QString &rich) { return QTextDocumentFragment::fromHtml(rich).toPlainText(); }
    // The names column, but never more than two fifths of the view: the
    // columns scrolled to must stay in sight beside it.
    int names_width() const
    {
        return qMin(page_->heading_rect(0).right() + 4, area_->viewport()->width() * 2 / 5);
    }

    Edge edge_;
    QScrollArea *area_;
    TranslationSettingsWidget *page_;
};

// Keeps both strips over the area as it scrolls and resizes.
class FrozenEdges : public QObject
{
public:
    FrozenEdges(QScrollArea *area, TranslationSettingsWidget *page) : QObject(page)
    {
        names_ = new FrozenStrip(FrozenStrip::Names, area, page);
        headings_ = new FrozenStrip(FrozenStrip::Headings, area, page);
        // The strips go with the page, at once: left for later, one would
        // paint from the page that is gone.
        connect(page, &QObject::destroyed, area, [names = names_, headings = headings_] {
            delete names.data();
            delete headings.data();
        });
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FrozenEdges::follow);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &FrozenEdges::follow);
        area->viewport()->installEventFilter(this);
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
            follow();
        return false;
    }

private:
    void follow()
    {
        if (names_)
            names_->follow();
        if (headings_)
            headings_->follow();
    }
    QPointer<FrozenStrip> names_, headings_;
};

} // namespace

TranslationSettingsWidget *TranslationSettingsWidget::install(QScrollArea *area, DeviceData *data, quint8 language,
                                                              const SettingsRefresh &on_refresh)
{
    // Its refresh goes with it.
    if (QWidget *old = area->takeWidget())
        old->deleteLater();
    auto *w = new TranslationSettingsWidget(data, language);
    w->setStyle(fusion_style());
    w->setStyleSheet(QStringLiteral("QWidget { background-color: white;}"));
    // White between the cells too, not only under them.
    w->setAttribute(Qt::WA_StyledBackground);
    if (on_refresh)
        on_refresh(w, [w] { w->GetData(); });
    // The page grows as rows are laid out; the area follows it.
    area->setWidgetResizable(true);
    area->setWidget(w);
    new FrozenEdges(area, w);
    return w;
}
