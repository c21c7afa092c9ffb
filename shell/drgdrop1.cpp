/*
 * Turns a widget's drag events into drop effects: an event filter takes each stage, derives an
 * effect from the keys held, lets the owner's handler change it and writes the answer back into
 * the event. Whether the data has a wanted format is decided when the drag enters and kept in
 * holding_, so moves and the drop depend on an earlier enter. Leaving, dropping or a throwing
 * handler clears it. Two free functions map keys to an effect and draw local file names from the
 * data.
 */
#include "shell/drgdrop1.h"

#include "baselib/ScopeExit.h"
#include "platform/ui/Application.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// None leaves the switch and becomes IgnoreAction, which Answer takes as a refusal.
Qt::DropAction ToQt(DropEffect effect) {
    switch (effect) {
    case DropEffect::Copy: return Qt::CopyAction;
    case DropEffect::Move: return Qt::MoveAction;
    case DropEffect::Link: return Qt::LinkAction;
    case DropEffect::None: break;
    }
    return Qt::IgnoreAction;
}

// Gives the drag the effect when its source allows it, else refuses it.
void Answer(QDropEvent& event, DropEffect effect) {
    const Qt::DropAction action = ToQt(effect);
    // possibleActions is a set of bits. With Ctrl+Shift the effect is Link; a source that allows
    // copy and move only lacks that bit, so the drag is refused, not turned into a copy.
    if (action == Qt::IgnoreAction || !(event.possibleActions() & action)) {
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
}

bool HasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

ZVdroptarget1::ZVdroptarget1(QWidget* target, const QStringList& formats)
    : QObject(target), target_(target), formats_(formats) {
    target_->setAcceptDrops(true);
    target_->installEventFilter(this);
}

ZVdroptarget1::~ZVdroptarget1() {
    target_->removeEventFilter(this);
    target_->setAcceptDrops(false);
}

DropEffect ZVdroptarget1::Offer(const TDropTargetEvent& handler, const QMimeData& data, Qt::KeyboardModifiers keys,
                                const QPoint& point) {
    if (!holding_) return DropEffect::None;
    // The handler gets the effect by reference, so what it leaves there is returned; without a
    // handler the keys decide.
    DropEffect effect = DropEffectForKeys(keys);
    if (handler) handler(data, keys, effect, point);
    return effect;
}

DropEffect ZVdroptarget1::DragEnter(const QMimeData& data, Qt::KeyboardModifiers keys, const QPoint& point) {
    holding_ = std::any_of(formats_.begin(), formats_.end(), [&](const QString& f) { return data.hasFormat(f); });
    return Offer(OnDragEnter, data, keys, point);
}

DropEffect ZVdroptarget1::DragOver(const QMimeData& data, Qt::KeyboardModifiers keys, const QPoint& point) {
    return Offer(OnDragOver, data, keys, point);
}

void ZVdroptarget1::DragLeave() { holding_ = false; }

DropEffect ZVdroptarget1::Drop(const QMimeData& data, Qt::KeyboardModifiers keys, const QPoint& point) {
    // Runs after Offer has read holding_, and also when the handler throws.
    const ScopeExit release([this] { holding_ = false; });
    return Offer(OnDrop, data, keys, point);
}

// A failing handler must not unwind into the window system's drag handling: its message is shown
// and the drag refused.
bool ZVdroptarget1::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    // Handled before the cast below, because a leave event is not a QDropEvent, while enter and
    // move events are.
    if (type == QEvent::DragLeave) {
        DragLeave();
        return true;
    }
    auto& drop = static_cast<QDropEvent&>(*event);
    const QPoint screen = target_->mapToGlobal(drop.position().toPoint());
    try {
        const QMimeData& data = *drop.mimeData();
        const Qt::KeyboardModifiers keys = drop.modifiers();
        const DropEffect effect = type == QEvent::DragEnter ? DragEnter(data, keys, screen)
                                  : type == QEvent::DragMove ? DragOver(data, keys, screen)
                                                             : Drop(data, keys, screen);
        Answer(drop, effect);
    } catch (...) {
        // Later moves of this drag are then refused without calling the handler again, until a new
        // enter.
        holding_ = false;
        drop.ignore();
        TApplication::ShowException(std::current_exception());
    }
    return true;
}

DropEffect DropEffectForKeys(Qt::KeyboardModifiers keys) {
    const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
    // Tested first, or Shift alone would claim Ctrl+Shift as a move.
    if (ctrl && shift) return DropEffect::Link;
    if (shift) return DropEffect::Move;
    return DropEffect::Copy;
}

QStringList DroppedFileNames(const QMimeData& data) {
    QStringList names;
    if (!data.hasUrls()) return names;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        const QString name = url.toLocalFile();
        // The limit counts UTF-8 bytes, not characters: 2000 characters of three bytes each make
        // 6000 and are left out.
        if (name.isEmpty() || HasControlCharacter(name) || name.toUtf8().size() > MaxDroppedNameBytes) continue;
        names.append(name);
    }
    return names;
}
