/*
 * Stands in for the printer and keeps what is painted as data, page by page. Canvas hands out a
 * QPainter opened on this object; the painter sends its drawing to RecordingEngine, which appends
 * it to the last entry of pages. BeginDoc must come first, and EndDoc or Abort closes the painter
 * again. Both leave pages filled, so a test can look at them until the next BeginDoc clears them.
 */
#include "support/RecordingPrinter.h"

#include <QTextItem>

namespace {

// Records the rectangles and texts a painter hands over; everything else draws nothing.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(std::vector<RecordingPrinter::Page>& pages) : QPaintEngine(AllFeatures), pages_(pages) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // The painter reports only what changed, so pen and brush are kept here for the rectangles
    // that follow.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyPen) pen_ = state.pen();
        if (state.state() & DirtyBrush) brush_ = state.brush();
    }

    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) Record(rects[i]);
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) Record(rects[i].toRect());
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        if (!pages_.empty()) pages_.back().texts.push_back({p, item.text()});
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { RecordImage(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { RecordImage(r); }
    // Qt's default engine code turns lines and ellipses into polygons or paths, so those end here
    // unrecorded too.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}

private:
    void RecordImage(const QRectF& r) {
        // Pictures are stored in device coordinates, widened to whole pixels: 10.2 to 15.2 becomes
        // 10 to 16. Record does not apply the transform.
        if (!pages_.empty()) pages_.back().images.push_back(state->transform().mapRect(r).toAlignedRect());
    }
    void Record(const QRect& r) {
        if (pages_.empty()) return;
        const bool framed = pen_.style() != Qt::NoPen;
        const bool filled = brush_.style() != Qt::NoBrush;
        pages_.back().rects.push_back({r, framed, framed ? pen_.width() : 0, filled, brush_.color()});
    }

    std::vector<RecordingPrinter::Page>& pages_;
    QPen pen_;
    QBrush brush_;
};

}  // namespace

// The engine keeps a reference to pages, which is declared before engine_ and so already exists
// here.
RecordingPrinter::RecordingPrinter() : engine_(std::make_unique<RecordingEngine>(pages)) { SetPrinter(this); }

RecordingPrinter::~RecordingPrinter() {
    // The painter must end while its paint device still exists.
    if (painter_.isActive()) painter_.end();
    SetPrinter(nullptr);
}

QPaintEngine* RecordingPrinter::paintEngine() const { return engine_.get(); }

int RecordingPrinter::metric(PaintDeviceMetric m) const {
    switch (m) {
    case PdmWidth: return printable.width();
    case PdmHeight: return printable.height();
    // Multiplies before dividing to keep precision: 2400 * 254 / 3000 gives 203 mm. A resolution
    // of 0 yields 0 instead of a division by zero.
    case PdmWidthMM: return dpiX > 0 ? printable.width() * 254 / (dpiX * 10) : 0;
    case PdmHeightMM: return dpiY > 0 ? printable.height() * 254 / (dpiY * 10) : 0;
    case PdmDpiX:
    case PdmPhysicalDpiX: return dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY: return dpiY;
    case PdmDepth: return 32;
    case PdmNumColors: return 0x7fffffff;
    case PdmDevicePixelRatio: return 1;
    default: return QPaintDevice::metric(m);
    }
}

void RecordingPrinter::BeginDoc() {
    // Noted before the checks, so refused calls appear in the list too.
    calls << QStringLiteral("BeginDoc");
    if (printing_) throw EPrinter(QStringLiteral("Printing in progress"));
    if (failAtBeginDoc) throw EPrinter(QStringLiteral("The printer could not start the document"));
    pages.clear();
    pages.emplace_back();
    newPages_ = 0;
    painter_.begin(this);
    printing_ = true;
}

void RecordingPrinter::NewPage() {
    calls << QStringLiteral("NewPage");
    if (!printing_) throw EPrinter(QStringLiteral("Printer is not printing"));
    // With failAtNewPage at 2, the first call adds a page and the second raises, leaving two pages
    // and the document still open. The count starts afresh in BeginDoc.
    if (++newPages_ == failAtNewPage) throw EPrinter(QStringLiteral("The printer could not start a new page"));
    pages.emplace_back();
}

void RecordingPrinter::EndDoc() {
    calls << QStringLiteral("EndDoc");
    if (!printing_) throw EPrinter(QStringLiteral("Printer is not printing"));
    painter_.end();
    printing_ = false;
}

void RecordingPrinter::Abort() {
    calls << QStringLiteral("Abort");
    // Unlike EndDoc, quietly does nothing when no document is open.
    if (!printing_) return;
    painter_.end();
    printing_ = false;
}

QPainter& RecordingPrinter::Canvas() {
    if (!printing_) throw EPrinter(QStringLiteral("Printer is not printing"));
    return painter_;
}
