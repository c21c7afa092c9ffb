#pragma once
// Tmainf_f1: the catalogue's main window. A thumbnail grid fills it between the tool bar and the
// status bar; it owns the folder view window, the directory monitor and the grid printer.
#include "platform/ui/StringGrid.h"
#include "platform/ui/Thread.h"
#include "platform/ui/WindowMessages.h"
#include "plugins/SPIs.h"
#include "thumbs/CFinfo.h"
#include "thumbs/ThreadCodes.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class DReadThread;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class PacedCall;
class QToolBar;
class TDirMonitor;
class Tpreviewf_f1;
class Tshowimgf_f1;
class Tviewfolder2_f1;
class ZVStrGridPrt1;

// Used by the printing and comment handlers.
class Bitmap;
class Canvas;
class CellPictures;
class Picture;
class Tprtprev1_f1;
class Trunprt2_f1;
struct BuiltThumb;
class Tshowimgf_f1;
struct Rect;

class Tmainf_f1 : public QWidget {
    Q_OBJECT
public:
    // FormCreate: builds the components and the owned objects; the window stays hidden.
    explicit Tmainf_f1(QWidget* parent = nullptr);
    // FormDestroy: switches the monitor off and stops the builder before the owned objects go.
    ~Tmainf_f1() override;

    // Components, named as their objects.
    QMenuBar* mm1 = nullptr;
    QMenu* pm1 = nullptr;
    QWidget* CoolBar1 = nullptr;
    QToolBar* tb1 = nullptr;
    QList<QIcon> igl1;  // the tool-button images, indexes 0 to 10
    StringGrid* dg1 = nullptr;
    QWidget* stb = nullptr;  // the status bar: two panels
    Tviewfolder2_f1* FolderView = nullptr;  // owned; a window of its own
    QTimer* SlideTimer = nullptr;
    QLabel* CellImage = nullptr;  // never shown: the canvas a cell is composed on

    // A menu item or tool button by its name (also the separators), nullptr when there is none.
    QAction* MenuItem(const QString& name) const;
    // Status bar panel 0 (folder and counts) and 1 (hints).
    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text);
    int StatusPanelWidth(int panel) const;
    // The window's message handle.
    WindowHandle Handle() const { return handle_; }

    // Lays the grid out for cells of that size and sets VisibleCols and VisibleRows.
    void LayoutGrid(int32_t CellWidth, int32_t CellHeight);
    // Whole cells that fit in the grid (the window when the grid is hidden), at least 1 each.
    void GetVisibleCellCounts(int32_t& Cols, int32_t& Rows) const;
    // Once armed and with the grid shown: sizes the window so that the visible whole cells fill the
    // grid exactly. Repaints the grid in every case.
    void FitWindowToGrid();
    void MeasureScrollBar();
    // Hides and restores the grid, which repaints it whole; mode 1 shows a hidden grid for a moment.
    void ReshowGrid(int32_t Mode);
    void ApplicationHint(QObject* Sender);
    // The plug-in host's registration: GIF, in any letter case, gets no picture format.
    void SPIsPictureRegister(QObject* Sender, TInSPI* ASPI, const QString& AExtension, const QString& ADescription,
                             TGraphicClass& AGraphicClass);

    void SetToolbarHints();
    void ClearSortChecks();
    // Checks the sort items that val_stype and val_shl name.
    void UpdateSortMenu();
    // 0 hides the folder view, 1 shows it (and trv_show follows); then the check mark follows trv_show.
    void ShowFolderView(uint8_t Show);
    void UpdateFolderViewCheck();
    void FolderViewCloseForm(QObject* Sender);
    // Lifts a pause, stops the builder and waits for the end of its run (its cache written or
    // deleted), then releases it.
    void StopThread();
    // Writes the open folder's cache index before the window closes, while its failure can still be
    // answered: the user may keep the window (false) to copy the comments or free the folder.
    bool SaveCacheBeforeClose();
    // Lets the builder go on; the first call starts it.
    void ContinueThread();

    void mm1_file_endClick();

    // ---- Main-menu commands and the sibling application call (main1_commands.cpp, main1_sibling.cpp) ----
    void ConnectCommands();  // once, by the constructor
    void mm1_file_openClick();
    void mm1_file_printsetupClick();
    void mm1_edit_sallClick();
    void mm1_edit_scanClick();
    void mm1_disp_ufviewClick();
    void mm1_disp_rewClick();
    void mm1_disp_rtyClick();
    void mm1_disp_stopClick();
    void mm1_disp_contClick();
    void mm1_disp_sort_nonClick();
    void mm1_disp_sort_fnamenormal_highClick();
    void mm1_disp_sort_fnamenormal_lowClick();
    void mm1_disp_sort_fnameketa_highClick();
    void mm1_disp_sort_fnameketa_lowClick();
    void mm1_disp_sort_ext_highClick();
    void mm1_disp_sort_ext_lowClick();
    void mm1_setup_optionClick();
    void mm1_setup_makescClick();
    void mm1_help_contentsClick();
    void mm1_help_keywordClick();
    void mm1_help_usehelpClick();
    void mm1_help_verinfoClick();
    // A rebuild deletes the cache, a new thumbnail size starts another: the short comments and their
    // colours are kept by file name and given to the entries of the same names once the folder's new
    // builder is ready; the long-comment files follow into the new cache's folder.
    void KeepComments();
    void CarryOverComments();
    QHash<QString, FileInfoRecord> KeptComments;
    QString KeptCommentsFolder;
    QString KeptCommentsCacheDir;
    // The pop-up's sibling call: each picture of the marked cells, or the one under the pointer.
    void pm1_special_beltraClick();
    void CallBeltraForMarked();
    void CallBeltraForCell(int32_t Col, int32_t Row, int32_t ColCount);

    // ---- Opening a folder and driving its builder (main1_open.cpp) ----
    // The folder view's OnFolderChange: dir without its trailing "/"; "" (the desktop) opens nothing.
    void FolderViewFolderChange(QObject* Sender, const QString& Dir, bool Flg);
    // Reopens FolderPath: Refresh 1 compares the cache with the folder, 0 shows it as stored and
    // takes the thumbnail size from the settings again.
    void ReloadFolder(uint8_t Refresh);
    void StartThread(const QString& Folder, uint8_t Refresh);
    void WaitForThumbnails(uint8_t Refresh);
    void PauseThread();
    void LowerThreadPriority();
    void RestoreThreadPriority();
    // Hands the builder a command with its path or list of names once it has served the last one.
    void SendThreadCommand(TThreadCommand Command, const QString& Path, const QStringList& Files = {});
    // Counts builders started and stopped: an unchanged count is still the same build of the same folder.
    uint64_t BuilderGeneration() const { return builderGeneration_; }
    // Handles messages, and sleeps between them, while the builder serves a command; false when the
    // builder was replaced or the window closes meanwhile.
    bool AwaitCommandServed();
    // Acts on the builder's current report: wParam as WM_THREADSTATUS brought it, 0 when polling.
    void HandleThreadStatus(intptr_t wParam = 0);
    void WMThreadStatus(intptr_t wParam);
    void WMThumbReady(intptr_t wParam);
    void WMRefreshFolder();
    void DrawProgress();
    void UpdateShownCount();
    void ShowShownCount();
    void ShowTotalCount();
    void ClearStatusText();
    void OpenProgressWindow();
    void CloseProgressWindow();
    void HideProgressWindow();
    void SaveProgressPosition();
    void DirMonitorChange(QObject* Sender);

    // ---- Image windows (main1_images.cpp) and file operations on the selection (main1_fileops.cpp) ----
    // Wires the grid's double click, the pop-up's view, reread and file items and the image windows' host.
    void ConnectImagesAndFiles();
    void dg1DblClick();
    void OpenImageWindow(int32_t Col, int32_t Row, int32_t ColCount);
    void OpenMarkedImageWindows();
    // Every image window this window owns that is not closing already.
    QList<Tshowimgf_f1*> ImageWindows() const;
    void CloseImageWindows();
    void CloseImageWindowsOfPath(const QString& Path);
    void CloseImageWindowsOfPaths(const QStringList& Paths);
    void RenameImageWindow(const QString& OldPath, const QString& NewPath);
    void RenameImageWindows(const QStringList& OldPaths, const QStringList& NewPaths);
    // Deletes the file; only a deleted file loses its entry and its windows.
    void DeleteShownImage(const QString& ImagePath);
    void DeleteImageWindowFiles();
    void DeleteCellFile(int32_t Col, int32_t Row, int32_t ColCount);
    void pm1_dispClick();
    void pm1_file_copyClick();
    void pm1_file_moveClick();
    void pm1_file_renameClick();
    void pm1_file_deleteClick();
    void pm1_rerClick();
    void CopyCellFile(int32_t Col, int32_t Row, const QString& Target, int32_t ColCount);
    void CopyMarkedFiles(const QString& Target);
    void MoveCellFile(int32_t Col, int32_t Row, const QString& Target, int32_t ColCount);
    void MoveMarkedFiles(const QString& Target);
    void RenameCellFile(int32_t Col, int32_t Row, int32_t ColCount);
    void RenameMarkedFiles();
    // True when the file was deleted.
    bool RemoveCellFile(int32_t Col, int32_t Row, int32_t ColCount);
    void DeleteMarkedFiles();
    void RereadCell(int32_t Col, int32_t Row, int32_t ColCount);
    void RereadMarkedCells();

    // ---- The thumbnail grid: cells, marks, hints (main1_grid.cpp) ----
    void dg1DrawCell(StringGrid* Sender, int32_t ACol, int32_t ARow, const QRect& Rect, GridDrawStates State);
    void dg1SelectCell(StringGrid* Sender, int32_t ACol, int32_t ARow, bool& CanSelect);
    void dg1MouseDown(StringGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void dg1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void dg1KeyDown(StringGrid* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void pl_statuslineMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift);
    // Reads the stored thumbnail into ScratchBitmap; false when the folder was closed or its builder
    // replaced while waiting for the data file.
    bool ReadThumbnail(int32_t Offset, int32_t Compression);
    void FillCell(const QColor& Color, const QRect& Rect);
    int32_t CellIndex(int32_t Col, int32_t Row, int32_t ColCount) const { return Row * ColCount + Col; }
    // The entry's file name; empty without a folder or for a cell without an entry.
    QString CellFileName(int32_t Col, int32_t Row, int32_t ColCount);
    void MarkedFileNames(QStringList& List);
    int32_t HasMarkedCells() const;
    // Runs act(Col, Row, ColCount) on every marked cell, row by row.
    void ForEachMarkedCell(const std::function<void(int32_t, int32_t, int32_t)>& act);
    void MarkAllCells();
    void ClearMarks();
    // The grid's hint for an entry: name, size, colour depth and comment on lines of their own.
    QString EntryHint(int32_t Index);

    // ---- Menu and tool-button states (main1_menus.cpp) ----
    void UpdateMenuStates();
    void ApplySortOrder();
    void mm1_dispClick();

    // ---- Printing, previews, comments and the slide show (main1_print.cpp, main1_comments.cpp) ----
    void mm1_file_printClick();
    void mm1_file_prtpreviewClick();
    void pm1_printClick();
    void pm1_previewClick();
    // Draws one thumbnail cell into Rect of Canvas for the printer or the list preview; a cell past
    // the entries shown is left blank.
    void RenderCell(Canvas& Canvas, int32_t Col, int32_t Row, const QRect& Rect);
    void GridPrtDrawCell(int32_t ACol, int32_t ARow, const QRect& Rect);
    void ApplyPrintScale();
    void GridPreviewDrawCanvas(Tprtprev1_f1* Sender, long double dpmx, long double dpmy, long double raito,
                               Canvas& Canvas, const Rect& Rect, int32_t page, int32_t val1);
    void ImagePreviewDrawCanvas(Tprtprev1_f1* Sender, long double dpmx, long double dpmy, long double raito,
                                Canvas& Canvas, const Rect& Rect, int32_t page, int32_t val1);
    void PrintSelectedImages();
    void PrintCellImage(int32_t Col, int32_t Row, int32_t ColCount);
    void PrintMarkedImages();
    void PreviewCellImage(int32_t Col, int32_t Row, int32_t ColCount);
    void PreviewMarkedImages();
    Tprtprev1_f1* PreviewForm = nullptr;  // the preview on show
    Picture* PreviewPicture = nullptr;  // the picture of the single-image preview on show
    // One document of val_pnum passes of print, collated, with its progress in the confirmed dialog.
    void PrintDocument(Trunprt2_f1& Dialog, const std::function<void()>& Pass);
    // While a print runs: handles the window's messages, and stops the print (EAbort) when the user
    // asked, the folder changed or the program is to end.
    void PrintIdle();
    // The grid printer's page start: the pictures of the page's cells begin to decode.
    void GridPrtBeginPage();
    bool CellHoldsEntry(int32_t Col, int32_t Row);
    // The cell's picture from its file at the cell's size.
    BuiltThumb CellPicture(int32_t Col, int32_t Row, const QString& Name, QSize Size);
    // The entry's stored thumbnail; raises when the folder changed meanwhile.
    Bitmap StoredThumbnail(int32_t Index, int32_t Offset);
    Trunprt2_f1* PrintDialog = nullptr;          // the dialog of the print under way
    uint64_t printGeneration_ = 0;               // the builder generation the print started with
    std::unique_ptr<CellPictures> PagePictures;  // the pictures of the page being drawn

    void pm1_cominClick();
    void pm1_filecominClick();
    void pm1_slideClick();
    void mm1_disp_slideClick();
    void SlideTimerTimer();
    void WMStopSlideShow();
    // A slide window closed from outside the show ends it; the window goes by itself.
    void SlideWindowClosed(Tshowimgf_f1* Window);
    void EditCellComment(int32_t Col, int32_t Row, int32_t ColCount);
    void EditMarkedComments();
    void EditCellFileComment(int32_t Col, int32_t Row, int32_t ColCount);
    void EditMarkedFileComments();
    // The long-comment file of an entry: in the cache folder, the file's name with ".qd1" appended;
    // LongCommentFile is empty without a cache folder, LongCommentPath raises then.
    static QString LongCommentFile(DReadThread* Builder, const QString& Name);
    QString LongCommentPath(const QString& Name);
    QPointer<Tshowimgf_f1> SlideForm;  // the slide window on show; gone when something else closed it
    // Connects the items above; called once by the constructor.
    void ConnectPrintingAndComments();

    Tpreviewf_f1* ProgressWindow = nullptr;
    TThreadPriority SavedPriority = TThreadPriority::tpNormal;

    // Fields shared with the catalogue's other units; bytes hold 0 or 1.
    uint8_t ResizeBusy = 0;
    uint8_t FitBusy = 0;
    uint8_t ShowBusy = 0;
    uint8_t LayoutBusy = 0;
    uint8_t Destroying = 0;
    uint8_t Closing = 0;
    uint8_t OpenBusy = 0;
    uint8_t Refreshing = 0;
    uint8_t Rebuilding = 0;
    QStringList SlideList;
    int32_t SlideIndex = 0;
    uint8_t SlideActive = 0;
    int32_t MouseCol = -1, MouseRow = -1;
    int32_t CurrentCol = -1, CurrentRow = -1;
    int32_t AnchorCol = -1, AnchorRow = -1;
    QString FolderPath;
    std::unique_ptr<DReadThread> ReadThread;  // the open folder's builder, while FolderLoaded is 1
    int32_t VisibleCols = 1, VisibleRows = 1;
    uint8_t FolderLoaded = 0;
    uint8_t ThreadPaused = 1;
    uint8_t ReadingData = 0;
    uint8_t FitArmed = 0;
    uint8_t ProgressOpen = 0;
    uint8_t PreviewMode = 0;

protected:
    void showEvent(QShowEvent* event) override;    // FormShow
    void resizeEvent(QResizeEvent* event) override;  // FormResize
    void closeEvent(QCloseEvent* event) override;  // FormClose
    void mousePressEvent(QMouseEvent* event) override;  // FormMouseDown
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreatePluginHost();
    // The area whole cells are counted in: the grid's client area, or the window's while the grid is hidden.
    QSize CellArea() const;
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void LayStatusPanels();
    void SetUpGrid();
    void FormShow();
    void FormResize();
    intptr_t WndProc(unsigned msg, intptr_t wParam, intptr_t lParam);
    void WMMouseNotify(intptr_t lParam);

    // Wiring of the units above, called once by the constructor.
    void ConnectFolderHandling();
    void ConnectGrid();
    void ConnectMenus();
    // One pass of a wait that polls the builder: what it sends first (it may be blocked in a send),
    // then its pending report.
    void PollBuilder();
    // True while the report or announcement being handled came from the builder now in use.
    bool IsCurrentBuilder(uint64_t generation) const;
    // A wait inside a cell drawing that the builder itself waits on would never end.
    bool DrawingMayWait() const { return builderServing_ == 0; }

    uint64_t builderGeneration_ = 0;  // counts builders started and stopped; stale reports carry an old one
    WindowHandle builderChannel_ = 0;  // where the current builder reports; forgotten when it stops
    int builderServing_ = 0;           // depth of handlers that the builder waits on
    bool redrawAfterServing_ = false;  // a cell was skipped inside such a handler
    bool cellAwaitsEntry_ = true;      // a cell was drawn before its entry came
    PacedCall* showAnnounced_ = nullptr;  // the progress and the count, as the builder's announcements come
    int32_t wproc1_ = 1, wproc2_ = 3;  // the delivery modes the current builder was made with
    bool leftButtonDown_ = false;      // the left button is held on the grid
    std::optional<QPoint> dragFrom_;   // where a press on the window's own area armed a move
    int priorityLowered_ = 0;          // commands between LowerThreadPriority and its restore

    QLabel* stbPanels_[2] = {};
    int stbPanel0Width_ = 0;
    WindowHandle handle_ = 0;

    // ---- Waits for the builder, its failures and the window's ending ----
public:
    // FormClose: stores the folder view's state and the progress window's place, closes both and
    // ends the message loop; acts once. A close that brings no close event may call it directly.
    void FormClose();
    // The builder's failure, once: in the status bar and in an error box.
    void ReportBuilderError(DReadThread& builder);

private:
    // Between two passes of a wait for the builder: sleeps until something may have changed.
    void AwaitBuilder(bool handleEvents);
    std::exception_ptr reportedError_;
};

// The window's module state, one of each while the main window exists.
extern Tmainf_f1* mainf_f1;
extern TSPIs* PluginHost;  // nullptr when its creation failed
extern TDirMonitor* FolderMonitor;
extern ZVStrGridPrt1* GridPrinter;
extern QImage* ScratchBitmap;
extern uint8_t FolderChangeRefresh;  // flag_fdrew when the window was made; a change counts from the next start
extern int32_t ScrollBarWidth;       // what the grid's border and vertical scroll bar take

// Turns the folder monitor off while one lives. The last to end gives it the state it had when the
// first began, or the one wanted meanwhile (a build that ended, another that began).
class MonitorPaused {
public:
    MonitorPaused();
    ~MonitorPaused();
    MonitorPaused(const MonitorPaused&) = delete;
    MonitorPaused& operator=(const MonitorPaused&) = delete;

    // Turns the monitor on or off now, or once no pause lives.
    static void Want(bool active);

private:
    static inline int depth_ = 0;
    static inline bool wanted_ = false;
};
