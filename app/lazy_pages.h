// Tab pages filled when first shown: an assembly registers each page with the
// function that fills it; the page stays a light, empty widget until it is
// shown (its tab made current while the window shows it) or asked for (the
// search opens it, a test or a screenshot needs its widgets), and is then
// filled once. Filling reads the image and never writes it.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class LazyPages : public QObject
{
    Q_OBJECT

public:
    explicit LazyPages(QObject *parent = nullptr);

    // `page` is filled by `fill` when it is first shown, or at once when it
    // shows now (when held: on release). A page added again gets the new
    // function (a rebuild).
    void add(QWidget *page, std::function<void()> fill);
    // While an assembly is under way, pages shown are filled only once it is
    // whole (release): a page filled before would meet half an assembly
    // (tabs not added yet, an index made without them).
    void hold();
    void release();
    // Fills the page now if it waits (`page` or any tab page holding it);
    // returns the page, or null when `w` is on no registered page.
    QWidget *build(QWidget *w);
    // Fills every page still waiting.
    void build_all();
    // True once `page` is filled (or when it was never registered).
    bool built(const QWidget *page) const;
    // Every registered page, in the order added.
    QList<QWidget *> pages() const;
    // The pages' functions are dropped (the assembly they belong to goes);
    // the pages stay as they are until they are added again.
    void forget();

signals:
    // `page` has just been filled: what follows its widgets (marks, states,
    // enabled buttons) is set now.
    void page_built(QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *page_of(QWidget *w) const;

    struct Entry {
        QPointer<QWidget> page;
        std::function<void()> fill;  // empty once filled
    };
    QList<Entry> entries_;
    bool held_ = false;
};
