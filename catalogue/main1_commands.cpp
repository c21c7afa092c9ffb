// The main menu's commands: opening, selection, the display commands, options, the desktop
// shortcut and help.
#include "baselib/MsgProcs.h"
#include "baselib/ShellHelpers.h"
#include "baselib/Utils1.h"
#include "catalogue/main1.h"
#include "platform/files/DesktopLauncher.h"
#include "platform/files/FileOpener.h"
#include "platform/printing/PrinterSetupDialog.h"
#include "baselib/ScopeExit.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageService.h"
#include "settings/ProgramGlobals.h"
#include "shell/vfolder2.h"
#include "thumbs/rdthrds.h"
#include "windows/ProgramWindows.h"
#include "windows/opt1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace {

// Binds the main menu's actions to member functions by action name and carries those commands out.
// Commands that change what the thumbnail builder works on pause it or replace it through
// ReloadFolder. Before a rebuild, KeepComments gathers the commented entries of the old builder by
// file name, and CarryOverComments later puts them into the entries of the new one. The Kept
// members bridge the two builders, so KeepComments has to run while ReadThread is still the old
// builder. Entry lists are read and changed under the builder's ListLock.
constexpr uint8_t AddMode = 2;
constexpr int KeepDirection = -1;
constexpr TColor NewEntryCommentColor = clWhite;  // what the builder gives an entry of its own

const QString MsgHelpMissing = QStringLiteral("ヘルプファイルが見つかりません\n%1");
const QString MsgHelpNotOpened = QStringLiteral("ヘルプファイルを開くことができません\n%1");

// A colour alone counts as a comment: length 0 with a red colour gives true, length 0 with white
// gives false. Both KeepComments and CarryOverComments rely on this test.
bool HasOwnComment(const FileInfoRecord& r) { return r.CommentLength > 0 || TColor(r.CommentColor) != NewEntryCommentColor; }

// A new cache in the central store has a folder of its own: the long comments go there, never
// replacing one, and the old folder goes once it is empty.
void MoveLongComments(const QString& from, const QString& to) {
    // An empty target would turn the path below into "/name", at the root of the file system. With
    // equal folders there is nothing to move.
    if (from.isEmpty() || to.isEmpty() || QFileInfo(from) == QFileInfo(to)) return;
    const QDir old(from);
    // Hidden is needed because a picture named ".a.jpg" has its comment in ".a.jpg.qd1", which a
    // plain listing omits. QFile::rename fails when the target exists, so such a file stays in the
    // old folder.
    for (const QFileInfo& file : old.entryInfoList({QStringLiteral("*.qd1")}, QDir::Files | QDir::Hidden))
        if (!file.isSymLink()) QFile::rename(file.filePath(), to + QLatin1Char('/') + file.fileName());
    // rmdir removes only an empty directory, so a comment that could not be moved keeps the old
    // folder alive.
    QDir().rmdir(from);
}

}  // namespace

void Tmainf_f1::ConnectCommands() {
    const std::pair<const char*, void (Tmainf_f1::*)()> handlers[] = {
        {"mm1_file_open", &Tmainf_f1::mm1_file_openClick},
        {"mm1_file_printsetup", &Tmainf_f1::mm1_file_printsetupClick},
        {"mm1_edit_sall", &Tmainf_f1::mm1_edit_sallClick},
        {"mm1_edit_scan", &Tmainf_f1::mm1_edit_scanClick},
        {"mm1_disp_ufview", &Tmainf_f1::mm1_disp_ufviewClick},
        {"mm1_disp_rew", &Tmainf_f1::mm1_disp_rewClick},
        {"mm1_disp_rty", &Tmainf_f1::mm1_disp_rtyClick},
        {"mm1_disp_stop", &Tmainf_f1::mm1_disp_stopClick},
        {"mm1_disp_cont", &Tmainf_f1::mm1_disp_contClick},
        {"mm1_disp_sort_non", &Tmainf_f1::mm1_disp_sort_nonClick},
        {"mm1_disp_sort_fnamenormal_high", &Tmainf_f1::mm1_disp_sort_fnamenormal_highClick},
        {"mm1_disp_sort_fnamenormal_low", &Tmainf_f1::mm1_disp_sort_fnamenormal_lowClick},
        {"mm1_disp_sort_fnameketa_high", &Tmainf_f1::mm1_disp_sort_fnameketa_highClick},
        {"mm1_disp_sort_fnameketa_low", &Tmainf_f1::mm1_disp_sort_fnameketa_lowClick},
        {"mm1_disp_sort_ext_high", &Tmainf_f1::mm1_disp_sort_ext_highClick},
        {"mm1_disp_sort_ext_low", &Tmainf_f1::mm1_disp_sort_ext_lowClick},
        {"mm1_setup_option", &Tmainf_f1::mm1_setup_optionClick},
        {"mm1_setup_makesc", &Tmainf_f1::mm1_setup_makescClick},
        {"mm1_help_contents", &Tmainf_f1::mm1_help_contentsClick},
        {"mm1_help_keyword", &Tmainf_f1::mm1_help_keywordClick},
        {"mm1_help_usehelp", &Tmainf_f1::mm1_help_usehelpClick},
        {"mm1_help_verinfo", &Tmainf_f1::mm1_help_verinfoClick},
        {"pm1_special_beltra", &Tmainf_f1::pm1_special_beltraClick},
    };
    // The lambda holds its own copy of the member pointer, because the table is local and gone
    // once this method returns.
    for (const auto& [name, handler] : handlers)
        connect(MenuItem(QLatin1String(name)), &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
}

void Tmainf_f1::mm1_file_openClick() {
    // Guards against re-entry: a second trigger arriving while this command is still running is
    // dropped.
    if (OpenBusy == 1) return;
    OpenBusy = 1;
    // Runs on every way out, exceptions included; otherwise OpenBusy could stay 1 and block the
    // command from then on.
    const ScopeExit done([this] {
        UpdateMenuStates();
        OpenBusy = 0;
    });
    if (FolderLoaded == 1 && flag_stpyh == 1) {
        dg1->hide();
        PauseThread();
    }
    // The path goes in as the starting folder and comes back as the chosen one. A remembered
    // folder that no longer exists is cleared first.
    QString path = val_lastdatadir;
    if (!QFileInfo(path).isDir()) path.clear();
    if (SelectFolder(path)) FolderView->SetFolder(path);
    if (FolderLoaded == 1 && flag_stpyh == 1) {
        dg1->show();
        ContinueThread();
    }
}

void Tmainf_f1::mm1_file_printsetupClick() { PrinterSetupDialogs().Run(this); }

void Tmainf_f1::mm1_edit_sallClick() { MarkAllCells(); }

void Tmainf_f1::mm1_edit_scanClick() { ClearMarks(); }

void Tmainf_f1::mm1_disp_ufviewClick() { ShowFolderView(trv_show == 1 ? 0 : 1); }

void Tmainf_f1::mm1_disp_rewClick() {
    Refreshing = 1;
    ReloadFolder(1);
}

// The order matters: the comments are collected and DeleteAtEnd is set on the present builder, and
// only then does ReloadFolder start the new build.
void Tmainf_f1::mm1_disp_rtyClick() {
    if (FolderLoaded == 0 || !ReadThread) return;
    KeepComments();
    Rebuilding = 1;
    ReadThread->DeleteAtEnd = 1;
    ReloadFolder(0);
}

// ReadThread must not be null; both callers test it first. What an earlier call kept is dropped,
// so one folder's comments at most are waiting. Names serve as keys because an entry's index can
// differ in the next builder.
void Tmainf_f1::KeepComments() {
    KeptComments.clear();
    KeptCommentsFolder = FolderPath;
    KeptCommentsCacheDir = ReadThread->GetCacheDir();
    // Every entry, also those the display list leaves out.
    std::lock_guard lock(ReadThread->ListLock());
    const int32_t count = ReadThread->EntryCount();
    for (int32_t e = 0; e < count; ++e) {
        const CFinfo* info = ReadThread->EntryInfoAt(e);
        if (info && HasOwnComment(info->Info)) KeptComments.insert(ReadThread->EntryNameAt(e), info->Info);
    }
}

// A comment given to a new entry before the builder was ready is the user's newer one and stays.
// Until the folder's own builder is ready (another folder was opened while it rebuilt, and its
// cache cut short was deleted), the comments are kept for its next build.
void Tmainf_f1::CarryOverComments() {
    // An empty KeptCommentsFolder means nothing is waiting. It is cleared at the end, so a second
    // call for the same build returns here.
    if (KeptCommentsFolder.isEmpty() || KeptCommentsFolder != FolderPath || !ReadThread) return;
    {
        MoveLongComments(KeptCommentsCacheDir, ReadThread->GetCacheDir());
        std::lock_guard lock(ReadThread->ListLock());
        const int32_t count = ReadThread->EntryCount();
        for (int32_t e = 0; e < count; ++e) {
            CFinfo* info = ReadThread->EntryInfoAt(e);
            const auto kept = KeptComments.constFind(ReadThread->EntryNameAt(e));
            // If the kept comment is red and the new entry has meanwhile been given a yellow one,
            // yellow wins. The test against cend must come before kept is dereferenced below.
            if (!info || kept == KeptComments.cend() || HasOwnComment(info->Info)) continue;
            info->Info.CopyCommentFrom(*kept);
        }
    }
    KeptComments.clear();
    KeptCommentsFolder.clear();
    KeptCommentsCacheDir.clear();
}

void Tmainf_f1::mm1_disp_stopClick() {
    if (FolderLoaded == 0 || ThreadPaused == 1) return;
    PauseThread();
    UpdateMenuStates();
}

void Tmainf_f1::mm1_disp_contClick() {
    if (FolderLoaded == 0 || ThreadPaused == 0) return;
    ContinueThread();
    UpdateMenuStates();
    FitWindowToGrid();
}

namespace {

// Type and direction are stored apart. Choosing extension low sets type 3 and direction 1;
// choosing no sorting afterwards sets type 0 and leaves the 1 in place. Both values must be set
// before the menu and the list are updated from them.
void SetSortOrder(Tmainf_f1& window, uint8_t type, int direction) {
    val_stype = type;
    // Without this test KeepDirection would be stored as 255, since -1 wraps in a uint8_t.
    if (direction != KeepDirection) val_shl = uint8_t(direction);
    window.UpdateSortMenu();
    window.ApplySortOrder();
}

}  // namespace

void Tmainf_f1::mm1_disp_sort_nonClick() { SetSortOrder(*this, 0, KeepDirection); }
void Tmainf_f1::mm1_disp_sort_fnamenormal_highClick() { SetSortOrder(*this, 1, 0); }
void Tmainf_f1::mm1_disp_sort_fnamenormal_lowClick() { SetSortOrder(*this, 1, 1); }
void Tmainf_f1::mm1_disp_sort_fnameketa_highClick() { SetSortOrder(*this, 2, 0); }
void Tmainf_f1::mm1_disp_sort_fnameketa_lowClick() { SetSortOrder(*this, 2, 1); }
void Tmainf_f1::mm1_disp_sort_ext_highClick() { SetSortOrder(*this, 3, 0); }
void Tmainf_f1::mm1_disp_sort_ext_lowClick() { SetSortOrder(*this, 3, 1); }

void Tmainf_f1::mm1_setup_optionClick() {
    if (FolderLoaded == 1) PauseThread();
    // A builder this command paused goes on, however the dialog ends; the menus then follow it.
    const ScopeExit resume([this] {
        if (FolderLoaded == 1) ContinueThread();
        UpdateMenuStates();
    });
    // Declared outside the block so that the answer outlives the dialog, which is destroyed before
    // the lists and the grid are rebuilt.
    uint8_t sizeChanged = 0;
    {
        Toptf_f1 dialog(this);
        dialog.MainGrid = dg1;
        // May be called while the dialog is open, so the folder and the builder are tested at the
        // time of the call.
        dialog.ApplyDeleteAtEnd = [this](uint8_t deleteAtEnd) {
            if (FolderLoaded == 1 && ReadThread) ReadThread->DeleteAtEnd = deleteAtEnd;
        };
        if (dialog.exec() != mrOk) return;
        sizeChanged = dialog.SizeChanged;
    }
    TApplication::SetFormShowHint(*this, flag_use_hins1 != 0);
    // The rebuilt list can put other entries into the cells, which is why the window is fitted,
    // the count shown and the marks cleared after it.
    if (FolderLoaded == 1 && ReadThread) ReadThread->RebuildDisplayList();
    FitWindowToGrid();
    ShowShownCount();
    ClearMarks();
    if (sizeChanged == 1 && FolderLoaded == 1 && flag_aclsz == 0) {
        CloseImageWindows();
        ThumbWidth = val_cSizeX;
        ThumbHeight = val_cSizeY;
        LayoutGrid(ThumbWidth, ThumbHeight);
        FitWindowToGrid();
        // The comments must be read before ReloadFolder replaces the builder that holds them.
        if (ReadThread) KeepComments();
        ReloadFolder(0);  // a new cell image and a builder of the new size
    }
}

void Tmainf_f1::mm1_setup_makescClick() {
    QString path = GetSpecialFolderPath(Csidl::DesktopDirectory);
    if (path.isEmpty()) {
        MsgShortcutFailed();
        return;
    }
    // The link's name is appended directly, so the folder has to end in a separator first.
    AddOrStripBackslash(path, AddMode);
    const QString link = path + ExeBaseName + QLatin1String(DesktopLauncherSuffix);
    if (CreateShellLink(link, ExePath, ExeDir))
        MsgShortcutCreated();
    else
        MsgShortcutFailed();
}

// The shell would stay silent about a missing page: the user is told.
void Tmainf_f1::mm1_help_contentsClick() {
    if (!QFileInfo(HelpPagePath).isFile()) {
        ShowErrorWithBeep(MsgHelpMissing.arg(HelpPagePath));
        return;
    }
    if (!OpenWithAssociatedProgram(HelpPagePath)) ShowErrorWithBeep(MsgHelpNotOpened.arg(HelpPagePath));
}

void Tmainf_f1::mm1_help_keywordClick() {}

void Tmainf_f1::mm1_help_usehelpClick() {}

void Tmainf_f1::mm1_help_verinfoClick() { ShowVersionBox(); }
