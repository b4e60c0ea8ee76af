/*
 * Fills registered pages on first need: add() pairs a page with its function, and a Show event,
 * release(), build() or build_all() spends that function once. An emptied function is what marks a
 * page as filled, so there is no separate flag to keep in step. The hold only delays filling on
 * show; a direct build() still fills at once.
 */
#include "lazy_pages.h"

#include <QEvent>

#include <algorithm>

LazyPages::LazyPages(QObject *parent) : QObject(parent) {}

void LazyPages::add(QWidget *page, std::function<void()> fill)
{
    if (!page)
        return;
    bool known = false;
    for (Entry &e : entries_)
        if (e.page == page) {
            // The event filter is on the page since its first registration, so only the function
            // is replaced; a filled page counts as waiting again.
            e.fill = std::move(fill);
            known = true;
            break;
        }
    if (!known) {
        entries_.append({page, std::move(fill)});
        page->installEventFilter(this);
    }
    if (!held_ && page->isVisible())
        build(page);
}

void LazyPages::hold()
{
    held_ = true;
}

void LazyPages::release()
{
    held_ = false;
    for (QWidget *page : pages())
        if (page->isVisible())
            build(page);
}

QWidget *LazyPages::page_of(QWidget *w) const
{
    for (QWidget *c = w; c; c = c->parentWidget())
        for (const Entry &e : entries_)
            if (e.page == c)
                return c;
    return nullptr;
}

QWidget *LazyPages::build(QWidget *w)
{
    QWidget *page = page_of(w);
    if (!page)
        return nullptr;
    for (Entry &e : entries_) {
        if (e.page != page || !e.fill)
            continue;
        // Taken first: what the page does while it is filled never fills it twice.
        const std::function<void()> fill = std::move(e.fill);
        e.fill = nullptr;
        fill();
        emit page_built(page);
        // The function or a slot may call add(), which can move the entries, so `e` must not be
        // touched after them.
        break;
    }
    return page;
}

void LazyPages::build_all()
{
    for (QWidget *page : pages())
        build(page);
}

bool LazyPages::built(const QWidget *page) const
{
    for (const Entry &e : entries_)
        if (e.page == page)
            return !e.fill;
    return true;
}

QList<QWidget *> LazyPages::pages() const
{
    QList<QWidget *> out;
    for (const Entry &e : entries_)
        if (e.page)
            out << e.page;
    return out;
}

void LazyPages::forget()
{
    for (Entry &e : entries_)
        e.fill = nullptr;
    // Living pages keep an entry without a function: built() says true for them, and a later add()
    // finds them again.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry &e) { return !e.page; }),
                   entries_.end());
}

bool LazyPages::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !held_)
        if (auto *page = qobject_cast<QWidget *>(watched))
            build(page);
    return QObject::eventFilter(watched, event);
}
