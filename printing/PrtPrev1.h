#pragma once
// The print preview: one page at a time as it lies on the printer's paper, at a chosen zoom, drawn
// by its owner.
#include "platform/ui/Rect.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

class Canvas;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;
class Tprtprev1_f1;

// Draws page `page` on Canvas (the printable area at the zoom); Rect is the printable area at 100 %
// in screen pixels, so that a coordinate x lies at x * raito on Canvas. dpmx and dpmy are screen
// pixels per millimetre at the zoom; val1 is 0.
using TCanvasDrawEvent = std::function<void(Tprtprev1_f1* Sender, long double dpmx, long double dpmy,
                                            long double raito, Canvas& Canvas, const Rect& Rect, int32_t page,
                                            int32_t val1)>;

class Tprtprev1_f1 : public QDialog {
    Q_OBJECT
public:
    static constexpr int ZoomItemCount = 10;
    static constexpr int FitHeightItem = 8, FitWidthItem = 9, FullSizeItem = 3;

    explicit Tprtprev1_f1(QWidget* owner = nullptr);
    ~Tprtprev1_f1() override;  // FormDestroy

    QWidget* speedline;
    QComboBox* cb_size;
    QToolButton* spb_prev_prev;
    QToolButton* spb_prev_next;
    QToolButton* spb_file_end;
    QScrollArea* scb1;

    TCanvasDrawEvent OnDrawCanvas;

    bool UseHint() const { return useHint_; }
    void SetUseHint(bool on);

    long double Zoom = 1.0L;
    int32_t PageNo = 1;
    QLabel* PageImage = nullptr;  // the page shown; replaced by every page

    void ShowFirstPage(long double Zoom);
    // Draws that page at that zoom through OnDrawCanvas and shows it; a page below 1 is not shown.
    void ShowPage(int32_t PageNo, long double Zoom);
    // The printable area at 100 % in screen pixels.
    void PrintableSize(int32_t& Width, int32_t& Height) const;
    // A new page image of Width x Height, white, with the Dest-sized top-left part of Source at Dest.
    void PlacePage(int32_t Width, int32_t Height, const Rect& Dest, const QImage& Source);
    // The zoom of an item of cb_size at this moment (items 8 and 9 from the printer and the screen).
    long double ItemZoom(int item) const;

    void cb_sizeChange();
    void spb_prev_nextClick();
    void spb_prev_prevClick();
    void spb_file_endClick();

protected:
    void showEvent(QShowEvent* event) override;      // FormShow
    void resizeEvent(QResizeEvent* event) override;  // FormResize

private:
    void FormResize();
    void CentrePage();

    bool useHint_ = true;
    std::function<void(QObject*)> savedOnHint_;
    int32_t resizing_ = 0;
    QWidget* pageArea_ = nullptr;  // what scb1 scrolls: the page image centred on it
};
