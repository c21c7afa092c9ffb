#pragma once
// The build-progress window "縮小画像の作成": a tool window showing the last thumbnail built and, in the
// panel below it, the path of the file being read.
#include <QImage>
#include <QWidget>

class QLabel;

class Tpreviewf_f1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelHeight = 20;

    // Creation applies the z-order of val_suf_prv1, its stay-on-top style included.
    explicit Tpreviewf_f1(QWidget* owner = nullptr);

    QLabel* pl_fn;  // the current file's path; the caller sets its text and repaints it

    // By val_suf_prv1: 0 normal, 1 stays on top, 2 or 3 stays at the bottom, any other value unchanged.
    void ApplyZOrder();
    // Shows a thumbnail at the window's top left until the next one.
    void DrawThumbnail(const QImage& thumbnail);
    // Beside window: right of it when the screen has room there, else left of it, on the screen.
    void PlaceBeside(const QWidget& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A window that stays at the bottom is nobody's transient: the window manager would keep it above
    // its owner.
    void showEvent(QShowEvent* event) override;

private:
    QImage thumbnail_;
};
