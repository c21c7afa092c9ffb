/*
 * Lays out a window whose thumbnail is painted directly on its own surface, with a label strip
 * pushed to the bottom edge by a stretch. A new thumbnail is only stored and an update requested,
 * so it appears with the next paint event. The setting val_suf_prv1 is read at creation and again
 * at each show.
 */
#include "windows/preview1.h"

#include "platform/ui/FormStyle.h"
#include "platform/ui/WindowFrame.h"
#include "platform/ui/WindowZOrder.h"
#include "settings/ProgramGlobals.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QVBoxLayout>

Tpreviewf_f1::Tpreviewf_f1(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), pl_fn(new QLabel(this)) {
    setObjectName(QStringLiteral("previewf_f1"));
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    pl_fn->setObjectName(QStringLiteral("pl_fn"));
    pl_fn->setFixedHeight(PanelHeight);
    // A long path is cut at the window's edge; it never widens the window.
    pl_fn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Covers the part of a tall thumbnail that reaches under the strip, as a label is otherwise
    // see-through.
    pl_fn->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(pl_fn);
    ApplyZOrder();
    setWindowTitle(QStringLiteral("縮小画像の作成"));
}

void Tpreviewf_f1::ApplyZOrder() { ApplyZOrderSetting(*this, val_suf_prv1); }

void Tpreviewf_f1::PlaceBeside(const QWidget& window) {
    const QRect beside = window.frameGeometry();
    QRect frame = geometry().marginsAdded(FrameMargins(*this, &window));
    const QRect area = window.screen()->availableGeometry();
    // QRect::right() is left + width - 1: a neighbour at x 100, 500 wide, ends at 599, so this
    // frame starts at 600.
    frame.moveTo(beside.right() + 1, beside.top());
    if (frame.right() > area.right()) frame.moveRight(beside.left() - 1);
    // move() takes the frame's corner, not the client area's, hence the margins added above.
    move(KeptInside(frame, area));
}

void Tpreviewf_f1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const auto place = ZOrderSetting(val_suf_prv1);
    if ((place == ZOrderSetting::Bottom || place == ZOrderSetting::BottomAlt) && windowHandle())
        windowHandle()->setTransientParent(nullptr);
}

void Tpreviewf_f1::DrawThumbnail(const QImage& thumbnail) {
    thumbnail_ = thumbnail;
    update();
}

void Tpreviewf_f1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn unscaled; before the first thumbnail the image is null and nothing is painted.
    painter.drawImage(0, 0, thumbnail_);
}
