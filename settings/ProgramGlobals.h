#pragma once
// The program-wide state: program paths, screen and thumbnail sizes, and the setting variables, each
// named after its registry key under SOFTWARE\ostrel\QUIMBO (sections option, data, main and sta).
#include "platform/text/Colors.h"
#include "settings/ZVIni1.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

// ---- program paths and values, filled by InitPaths ----
extern QString UserName;
extern QString ExePath;           // the executable's full path
extern QString ExeDir;            // its folder, with a trailing "/"
extern QString ExeBaseName;       // its file name without folder and extension
extern QString CompanionLibPath;  // ExeDir + "QUIMBO1D.DLL"
extern QString HelpPagePath;      // ExeDir + "HELP.HTM"
extern QString SettingsKey;       // "\SOFTWARE\ostrel\QUIMBO"
extern QString CommonKey;         // "\SOFTWARE\ostrel\Common", shared with the maker's other programs
extern QString WorkDir;           // ExeDir + "wrk/", the builder's work files
extern QString DataDir;           // the central data folder, set by EnsureDataFolder from val_fir
extern QString BeltraPath;        // the sibling application, from the shared key; empty when absent
extern int32_t ScreenWidth;
extern int32_t ScreenHeight;
// The thumbnail size in use; the builder thread changes it when it adopts a cache.
extern std::atomic<int32_t> ThumbWidth;
extern std::atomic<int32_t> ThumbHeight;

constexpr int32_t StartThumbSize = 128;

// ---- setting variables: int as int32_t, bool as uint8_t 0/1, byte as uint8_t, colour as TColor ----
// Sections option and data.
extern int32_t pos;
extern uint8_t flag_use_hint1;
extern uint8_t flag_use_hins1;
extern int32_t val_usespi;
extern int32_t val_titlewait;
extern int32_t val_cSizeX;
extern int32_t val_cSizeY;
extern int32_t val_rsvx;
extern int32_t val_rsvy;
extern int32_t val_pnum;
extern int32_t val_scbsize;
extern int32_t val_grdsize;
extern QString val_fir;
extern uint8_t flag_ddataf;
extern uint8_t flag_wread;
extern uint8_t flag_viewprv;
extern uint8_t flag_usfir;
extern uint8_t flag_usenm;
extern uint8_t flag_usefn;
extern uint8_t flag_stpyh;
extern uint8_t flag_lopenf;
extern uint8_t flag_usegl;
extern int32_t val_suf_prv1;
extern TColor val_nmcol;
extern TColor val_fncol;
extern int32_t val_nirun;
extern int32_t val_nitviw;
extern uint8_t flag_ogph;
extern uint8_t flag_arew;
extern uint8_t flag_fdrew;
extern uint8_t flag_ccell;
extern uint8_t flag_aclsz;
extern uint8_t flag_atclose;
extern uint8_t flag_ccopy;
extern uint8_t flag_cdel;
extern uint8_t flag_cmove;
extern uint8_t flag_cren;
extern uint8_t flag_imgstc;
extern uint8_t flag_gprths;
extern uint8_t flag_gpvhs;
extern uint8_t flag_gprtfc;
extern uint8_t flag_gpvfc;
extern uint8_t val_stype;
extern uint8_t val_shl;
extern int32_t val_cgrp;
extern int32_t val_dclick;
extern int32_t val_slxr;
extern int32_t val_slyr;
extern int32_t val_sltp;
extern int32_t val_pfrmtype;
extern int32_t num_frmsize;
extern int32_t val_sldch;
extern int32_t val_wproc1;
extern int32_t val_wproc2;
extern int32_t val_pcesllsz;
extern uint8_t flag_pcesllwh;
extern int32_t num_pcesllx;
extern int32_t num_pceslly;
extern int32_t val_prtbmode;
extern int32_t val_pvbmode;
// Section main (the keys "top", "left", "width" and "height" fill main_top .. main_height).
extern int32_t main_top;
extern int32_t main_left;
extern int32_t main_width;
extern int32_t main_height;
extern int32_t trv_top;
extern int32_t trv_left;
extern int32_t trv_width;
extern int32_t trv_height;
extern uint8_t trv_show;
extern int32_t prv_top;
extern int32_t prv_left;
// Section sta.
extern QString val_lastdatadir;

// The path of the running executable (/proc/self/exe).
QString RunningExePath();

// Fills the paths and values above, opens the companion library and reads BeltraPath. Raises
// "DLL not Found" when no QUIMBO1D.DLL lies beside the executable.
void InitPaths(const QString& exePath = RunningExePath());

// Every setting from the registry, with its default where absent. Raises for a value that is not a
// string and for a colour text that does not read.
void LoadSettings();
void LoadOptionSettings();  // sections option and data
void LoadWindowSettings();  // sections main and sta

// Every setting to the registry, then ExePath as the shared value "QUIMBO".
void SaveSettings();
void SaveOptionSettings();
void SaveWindowSettings();

// The program path that another application of the maker recorded under the shared key.
QString ReadSharedAppPath(const QString& appName);
std::unique_ptr<ZVIni1> OpenSettingsStore();
std::unique_ptr<ZVIni1> OpenCommonStore();

// val_fir, or ExeDir + "DATA.QMB" stored back into val_fir, becomes DataDir; with create, its missing
// folders are made. Raises "ﾃﾞｨﾚｸﾄﾘを作成することができません" for a relative name with no existing root.
void EnsureDataFolder(bool create);

void ReleaseCompanionLib();
