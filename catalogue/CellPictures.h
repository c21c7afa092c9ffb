#pragma once
// The pictures of a printed page's cells, decoded ahead on worker threads in the order the page
// draws them, each as the thumbnail builder draws a thumbnail but at the cell's size, and within
// decode memory as the builder's.
#include "platform/pictures/LoadScope.h"
#include "thumbs/DecodeMemory.h"
#include "thumbs/ThumbBuilder.h"

#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <vector>

// A picture file drawn fitted on white at size, as the builder draws a thumbnail; Built false when it
// did not load. With a budget the decode first takes its memory from it.
BuiltThumb DrawCellPicture(const QString& path, QSize size, DecodeBudget* budget = nullptr);

class CellPictures {
public:
    struct Job {
        QString Path;  // empty: the cell has no picture to decode
        QSize Size;
    };

    // At most `ahead` pictures are decoded or kept waiting at once, and their decodes share memory.
    CellPictures(std::vector<Job> jobs, int ahead, DecodeMemory::Limits memory = DecodeMemory::Default());
    // Stops the decodes under way and waits for them.
    ~CellPictures();
    CellPictures(const CellPictures&) = delete;
    CellPictures& operator=(const CellPictures&) = delete;

    // Job i's picture fitted on white at its size (Built false when it did not load); waits for it,
    // calling idle between short waits. Each job is taken once.
    BuiltThumb Take(size_t i, const std::function<void()>& idle);

private:
    class Gate : public LoadGate {
    public:
        bool Pass() override { return !stopped; }
        std::atomic<bool> stopped{false};
    };

    void StartUpTo(size_t end);

    std::vector<Job> jobs_;
    std::vector<std::future<BuiltThumb>> results_;
    size_t ahead_;
    size_t started_ = 0;
    Gate gate_;
    DecodeMemory memory_;
};
