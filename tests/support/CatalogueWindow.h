#pragma once
// The catalogue's main window over real folders of pictures: program paths in a temporary folder,
// the settings at their defaults, JPEG loads counted (and slowed when a test asks), the cache read
// back from disk.
#include "catalogue/main1.h"
#include "support/RecordingStacking.h"
#include "support/TestFolder.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

class CatalogueWindow {
public:
    // JPEG loads since the fixture was made, and how long each load takes at least.
    static std::atomic<int>& jpegLoads;
    static std::atomic<int>& jpegLoadMs;
    // While set, JPEG loads wait at their start (released when the fixture goes); how many wait there.
    static std::atomic<bool>& jpegHeld;
    static std::atomic<int>& jpegWaiting;

    CatalogueWindow();
    ~CatalogueWindow();
    CatalogueWindow(const CatalogueWindow&) = delete;
    CatalogueWindow& operator=(const CatalogueWindow&) = delete;

    // The program's executable as it stands in the temporary folder (its DLL beside it).
    QString Exe() const { return exeDir.FilePath("quimbo"); }
    // Creates, sizes and shows the main window.
    Tmainf_f1& Show(int width = 560, int height = 460);
    // Selects the folder in the folder view, as a click there does; folder without its trailing "/".
    void Open(const QString& folder);
    // Shows the window four cells of 128 x 128 wide, opens the folder (without its trailing "/") and waits
    // until it is built and watched; false when that did not happen.
    bool ShowFourColumnsOf(const QString& folder);
    // count JPEGs named p000.jpg ... into folder, each a different picture.
    static void WritePictures(const TestFolder& folder, int count, int firstSeed = 0);
    // Runs action once, from the event loop, as soon as ready() holds: inside the window's own waits.
    static void WhenReady(std::function<bool()> ready, std::function<void()> action);

    // These look at the main window in use (mainf_f1), also one that the program body made.
    // The thumbnail that the cache on disk holds for display index d of the open folder, as stored
    // plain or compressed.
    QImage CachedThumbnail(int32_t d) const;
    // The grid's backing image of a cell shown now.
    QImage ShownCell(int32_t col, int32_t row) const;
    // The cell as it must look: the thumbnail at the top left on white, the name and the number
    // written where they belong, inverted when marked.
    QImage ExpectedCell(int32_t d, bool marked) const;

    TestFolder exeDir;
    RecordingStacking stacking;
    std::unique_ptr<Tmainf_f1> form;
};

// Handles messages until done() holds; false after the time is up.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// Empty when the images are equal, else where they first differ.
QString ImageDifference(const QImage& shown, const QImage& expected);

// Readable texts in the failures of the tests that include this.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
