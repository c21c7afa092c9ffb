#pragma once
// A printer that records its calls and, page by page, the rectangles and texts drawn on it.
#include "platform/printing/Printer.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <memory>
#include <vector>

class RecordingPrinter : public Printer, public QPaintDevice {
public:
    struct DrawnRect {
        QRect rect;          // as the painter got it (a framed rectangle covers right() + 1 and bottom() + 1)
        bool framed;         // drawn with a pen
        int penWidth;
        bool filled;         // drawn with a brush
        QColor brushColor;
    };
    struct DrawnText {
        QPointF origin;      // baseline start
        QString text;
    };
    struct Page {
        std::vector<DrawnRect> rects;
        std::vector<DrawnText> texts;
        std::vector<QRect> images;  // where pictures were drawn
    };

    RecordingPrinter();
    ~RecordingPrinter() override;

    int DpiX() const override { return dpiX; }
    int DpiY() const override { return dpiY; }
    QSize PhysicalPageSize() const override { return physicalSize; }
    int PageWidth() const override { return printable.width(); }
    int PageHeight() const override { return printable.height(); }
    QPoint PrintingOffset() const override { return offset; }

    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing_; }

    QString Title() const override { return title; }
    void SetTitle(const QString& t) override { title = t; }
    int Copies() const override { return copies; }
    void SetCopies(int c) override { copies = c; }

    QPainter& Canvas() override;

    QPaintEngine* paintEngine() const override;

    int dpiX = 300;
    int dpiY = 300;
    QSize physicalSize{2550, 3300};
    QSize printable{2400, 3150};
    QPoint offset{75, 75};
    QString title;
    int copies = 1;
    int failAtNewPage = 0;  // the n-th NewPage call (from 1) raises; 0 never
    bool failAtBeginDoc = false;

    QStringList calls;        // "BeginDoc", "NewPage", "EndDoc", "Abort"
    std::vector<Page> pages;  // the pages of the last document

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    std::unique_ptr<QPaintEngine> engine_;
    QPainter painter_;
    bool printing_ = false;
    int newPages_ = 0;
};
