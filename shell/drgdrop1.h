#pragma once
// ZVdroptarget1: a drop target on one widget. It accepts a drag only when the dragged data offers
// one of the formats (MIME types) it was made with, chooses the drop effect from the keys held and
// hands the drag's stages to its owner's events.
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

// Drop effects with the values the program stores.
enum class DropEffect : int32_t { None = 0, Copy = 1, Move = 2, Link = 4 };

// Data: the drag's data; Keys: the modifier keys held; Effect: the proposed effect, which the handler
// may change; Point: the cursor in screen coordinates.
using TDropTargetEvent =
    std::function<void(const QMimeData& Data, Qt::KeyboardModifiers Keys, DropEffect& Effect, const QPoint& Point)>;

// The longest file name a drop may carry (the system's path limit); a longer one is refused, never cut.
constexpr qsizetype MaxDroppedNameBytes = 4096;

class ZVdroptarget1 : public QObject {
    Q_OBJECT
public:
    // Registers on target (which it watches until either goes) for drags offering one of formats.
    ZVdroptarget1(QWidget* target, const QStringList& formats);
    ~ZVdroptarget1() override;

    TDropTargetEvent OnDragEnter;
    TDropTargetEvent OnDragOver;
    TDropTargetEvent OnDrop;

    // True between a drag entering with an accepted format and its leaving or drop.
    bool HoldsData() const { return holding_; }

    // The stages as the target's drag events call them; each returns the effect given to the drag.
    DropEffect DragEnter(const QMimeData& data, Qt::KeyboardModifiers keys, const QPoint& point);
    DropEffect DragOver(const QMimeData& data, Qt::KeyboardModifiers keys, const QPoint& point);
    void DragLeave();
    DropEffect Drop(const QMimeData& data, Qt::KeyboardModifiers keys, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropEffect Offer(const TDropTargetEvent& handler, const QMimeData& data, Qt::KeyboardModifiers keys,
                     const QPoint& point);

    QWidget* target_;
    QStringList formats_;
    bool holding_ = false;
};

// Ctrl+Shift links, Shift alone moves; no key or Ctrl alone copies: a plain drag never takes the
// source away.
DropEffect DropEffectForKeys(Qt::KeyboardModifiers keys);

// The local file names of a dropped file list ("text/uri-list") in their order; names that are not
// local files, hold a control character or pass MaxDroppedNameBytes are left out.
QStringList DroppedFileNames(const QMimeData& data);
