/*
 * Holds the program's global paths and settings and moves the settings between these variables and
 * a registry-style store. One table ties each setting to its section, key, variable and default,
 * and loading and saving walk it in two groups, options and window state. InitPaths has to come
 * first, since it fills the store keys and the program folder that the other functions read.
 * Settings are loaded next, and EnsureDataFolder then settles the data folder from what was
 * loaded.
 */
#include "baselib/Utils1.h"
#include "settings/ProgramGlobals.h"

#include "baselib/ccdll1.h"
#include "platform/text/Errors.h"
#include "platform/files/UserName.h"
#include "platform/text/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>
#include <filesystem>
#include <variant>

QString UserName;
QString ExePath;
QString ExeDir;
QString ExeBaseName;
QString CompanionLibPath;
QString HelpPagePath;
// Both store keys are empty until InitPaths sets them, so no store should be opened before that.
QString SettingsKey;
QString CommonKey;
QString WorkDir;
QString DataDir;
QString BeltraPath;
// Stays 0 when InitPaths finds no primary screen.
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
// Atomic, so one thread can read a size while another changes it. Width and height are still two
// separate values, not one consistent pair.
std::atomic<int32_t> ThumbWidth{0};
std::atomic<int32_t> ThumbHeight{0};

// The settings from here on are zero or empty until loaded; their real defaults stand in the
// Settings table.
int32_t pos{};
uint8_t flag_use_hint1{};
uint8_t flag_use_hins1{};
int32_t val_usespi{};
int32_t val_titlewait{};
// Loading holds both cell sizes within 1 to 512.
int32_t val_cSizeX{};
int32_t val_cSizeY{};
int32_t val_rsvx{};
int32_t val_rsvy{};
int32_t val_pnum{};
int32_t val_scbsize{};
int32_t val_grdsize{};
// An empty value stands for the default folder, which EnsureDataFolder fills in.
QString val_fir;
uint8_t flag_ddataf{};
uint8_t flag_wread{};
uint8_t flag_viewprv{};
uint8_t flag_usfir{};
uint8_t flag_usenm{};
uint8_t flag_usefn{};
uint8_t flag_stpyh{};
uint8_t flag_lopenf{};
uint8_t flag_usegl{};
int32_t val_suf_prv1{};
TColor val_nmcol{};
TColor val_fncol{};
int32_t val_nirun{};
int32_t val_nitviw{};
uint8_t flag_ogph{};
uint8_t flag_arew{};
uint8_t flag_fdrew{};
uint8_t flag_ccell{};
uint8_t flag_aclsz{};
uint8_t flag_atclose{};
uint8_t flag_ccopy{};
uint8_t flag_cdel{};
uint8_t flag_cmove{};
uint8_t flag_cren{};
uint8_t flag_imgstc{};
uint8_t flag_gprths{};
uint8_t flag_gpvhs{};
uint8_t flag_gprtfc{};
uint8_t flag_gpvfc{};
// As SortBySetting reads it, 1 is by name, 2 by name length and 3 by extension; the default 0
// leaves the list as it is.
uint8_t val_stype{};
// SortBySetting takes 1 as descending and other values as ascending.
uint8_t val_shl{};
int32_t val_cgrp{};
int32_t val_dclick{};
int32_t val_slxr{};
int32_t val_slyr{};
int32_t val_sltp{};
int32_t val_pfrmtype{};
int32_t num_frmsize{};
int32_t val_sldch{};
int32_t val_wproc1{};
int32_t val_wproc2{};
int32_t val_pcesllsz{};
uint8_t flag_pcesllwh{};
int32_t num_pcesllx{};
int32_t num_pceslly{};
int32_t val_prtbmode{};
int32_t val_pvbmode{};
int32_t main_top{};
int32_t main_left{};
int32_t main_width{};
int32_t main_height{};
int32_t trv_top{};
int32_t trv_left{};
int32_t trv_width{};
int32_t trv_height{};
uint8_t trv_show{};
int32_t prv_top{};
int32_t prv_left{};
QString val_lastdatadir;

namespace {

const QString CommonPathSection = QStringLiteral("path");
const QString OwnAppName = QStringLiteral("QUIMBO");
const QString SiblingAppName = QStringLiteral("BELTRA");
const QString MsgCannotMakeFolder = QStringLiteral("ﾃﾞｨﾚｸﾄﾘを作成することができません");

// The setting structs point at the globals, so the table can be const while loading still writes
// through it. Which struct a setting has decides how it is stored.
struct IntSetting {
    int32_t* variable;
    int32_t defaultValue;
};
// The variable is a byte holding 0 or 1 after loading; any non-zero value is saved as true.
struct BoolSetting {
    uint8_t* variable;
    bool defaultValue;
};
struct ByteSetting {  // stored as an integer; the low 8 bits are kept
    uint8_t* variable;
    uint8_t defaultValue;
};
// Stored as text through ColorToString and StringToColor, the default included.
struct ColorSetting {
    TColor* variable;
    TColor defaultValue;
};
struct StringSetting {  // every string setting defaults to the empty text
    QString* variable;
};

// The section also decides the group: main and sta belong to the window state, everything else to
// the options.
struct Setting {
    const char* section;
    const char* key;
    std::variant<IntSetting, BoolSetting, ByteSetting, ColorSetting, StringSetting> ref;
};

// Inherits the call operator of each lambda given to it, so std::visit picks one by the type held
// in the variant. A setting type without a matching lambda fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// In the order of loading; sections option and data first, then main and sta.
const std::array<Setting, 72> Settings{{
    {"option", "pos", IntSetting{&pos, 0}},
    {"option", "flag_use_hint1", BoolSetting{&flag_use_hint1, true}},
    {"option", "flag_use_hins1", BoolSetting{&flag_use_hins1, true}},
    {"option", "val_usespi", IntSetting{&val_usespi, 1}},
    {"option", "val_titlewait", IntSetting{&val_titlewait, 1000}},
    {"data", "val_cSizeX", IntSetting{&val_cSizeX, 128}},
    {"data", "val_cSizeY", IntSetting{&val_cSizeY, 128}},
    {"option", "val_rsvx", IntSetting{&val_rsvx, 0}},
    {"option", "val_rsvy", IntSetting{&val_rsvy, 0}},
    {"option", "val_pnum", IntSetting{&val_pnum, 1}},
    {"option", "val_scbsize", IntSetting{&val_scbsize, 20}},
    {"option", "val_grdsize", IntSetting{&val_grdsize, 3}},
    {"option", "val_fir", StringSetting{&val_fir}},
    {"option", "flag_ddataf", BoolSetting{&flag_ddataf, false}},
    {"option", "flag_wread", BoolSetting{&flag_wread, false}},
    {"option", "flag_viewprv", BoolSetting{&flag_viewprv, true}},
    {"option", "flag_usfir", BoolSetting{&flag_usfir, true}},
    {"option", "flag_usenm", BoolSetting{&flag_usenm, true}},
    {"option", "flag_usefn", BoolSetting{&flag_usefn, true}},
    {"option", "flag_stpyh", BoolSetting{&flag_stpyh, false}},
    {"option", "flag_lopenf", BoolSetting{&flag_lopenf, false}},
    {"option", "flag_usegl", BoolSetting{&flag_usegl, true}},
    {"option", "val_suf_prv1", IntSetting{&val_suf_prv1, 0}},
    {"option", "val_nmcol", ColorSetting{&val_nmcol, clBlack}},
    {"option", "val_fncol", ColorSetting{&val_fncol, clBlack}},
    {"option", "val_nirun", IntSetting{&val_nirun, 1}},
    {"option", "val_nitviw", IntSetting{&val_nitviw, 1}},
    {"option", "flag_ogph", BoolSetting{&flag_ogph, false}},
    {"option", "flag_arew", BoolSetting{&flag_arew, false}},
    {"option", "flag_fdrew", BoolSetting{&flag_fdrew, false}},
    {"option", "flag_ccell", BoolSetting{&flag_ccell, false}},
    {"option", "flag_aclsz", BoolSetting{&flag_aclsz, false}},
    {"option", "flag_atclose", BoolSetting{&flag_atclose, true}},
    {"option", "flag_ccopy", BoolSetting{&flag_ccopy, true}},
    {"option", "flag_cdel", BoolSetting{&flag_cdel, false}},
    {"option", "flag_cmove", BoolSetting{&flag_cmove, true}},
    {"option", "flag_cren", BoolSetting{&flag_cren, true}},
    {"option", "flag_imgstc", BoolSetting{&flag_imgstc, false}},
    {"option", "flag_gprths", BoolSetting{&flag_gprths, false}},
    {"option", "flag_gpvhs", BoolSetting{&flag_gpvhs, true}},
    {"option", "flag_gprtfc", BoolSetting{&flag_gprtfc, true}},
    {"option", "flag_gpvfc", BoolSetting{&flag_gpvfc, false}},
    {"option", "val_stype", ByteSetting{&val_stype, 0}},
    {"option", "val_shl", ByteSetting{&val_shl, 0}},
    {"option", "val_cgrp", IntSetting{&val_cgrp, 0}},
    {"option", "val_dclick", IntSetting{&val_dclick, 1}},
    {"option", "val_slxr", IntSetting{&val_slxr, 100}},
    {"option", "val_slyr", IntSetting{&val_slyr, 100}},
    {"option", "val_sltp", IntSetting{&val_sltp, 0}},
    {"option", "val_pfrmtype", IntSetting{&val_pfrmtype, 1}},
    {"option", "num_frmsize", IntSetting{&num_frmsize, 1}},
    {"option", "val_sldch", IntSetting{&val_sldch, 30}},
    {"option", "val_wproc1", IntSetting{&val_wproc1, 1}},
    {"option", "val_wproc2", IntSetting{&val_wproc2, 3}},
    {"option", "val_pcesllsz", IntSetting{&val_pcesllsz, 0}},
    {"option", "flag_pcesllwh", BoolSetting{&flag_pcesllwh, true}},
    {"option", "num_pcesllx", IntSetting{&num_pcesllx, 300}},
    {"option", "num_pceslly", IntSetting{&num_pceslly, 300}},
    {"option", "val_prtbmode", IntSetting{&val_prtbmode, 3}},
    {"option", "val_pvbmode", IntSetting{&val_pvbmode, 3}},
    {"main", "top", IntSetting{&main_top, 0}},
    {"main", "left", IntSetting{&main_left, 0}},
    {"main", "width", IntSetting{&main_width, 400}},
    {"main", "height", IntSetting{&main_height, 300}},
    {"main", "trv_top", IntSetting{&trv_top, 0}},
    {"main", "trv_left", IntSetting{&trv_left, 401}},
    {"main", "trv_width", IntSetting{&trv_width, 200}},
    {"main", "trv_height", IntSetting{&trv_height, 300}},
    {"main", "trv_show", BoolSetting{&trv_show, true}},
    {"main", "prv_top", IntSetting{&prv_top, 0}},
    {"main", "prv_left", IntSetting{&prv_left, 0}},
    {"sta", "val_lastdatadir", StringSetting{&val_lastdatadir}},
}};

// The last data folder, in section sta, counts as window state and so is loaded and saved along
// with the window positions.
bool IsWindowSetting(const Setting& s) {
    return qstrcmp(s.section, "main") == 0 || qstrcmp(s.section, "sta") == 0;
}

// Matches the key alone, without the section, and returns the first hit. The key must be in the
// table, because the result of the search is dereferenced unchecked. The reference points into
// Settings, so callers can compare addresses.
const Setting& SettingNamed(const char* key) {
    return *std::find_if(Settings.begin(), Settings.end(), [&](const Setting& s) { return qstrcmp(s.key, key) == 0; });
}

void ReadSetting(const ZVIni1& store, const Setting& s) {
    const QString section = QLatin1String(s.section), key = QLatin1String(s.key);
    // Each read passes the table's default for a value the store does not have. A byte setting is
    // cut to 8 bits: a stored 257 loads as 1.
    std::visit(Overloaded{
                   [&](const IntSetting& v) { *v.variable = store.ReadInteger(section, key, v.defaultValue); },
                   [&](const BoolSetting& v) { *v.variable = store.ReadBool(section, key, v.defaultValue) ? 1 : 0; },
                   [&](const ByteSetting& v) { *v.variable = uint8_t(store.ReadInteger(section, key, v.defaultValue)); },
                   [&](const ColorSetting& v) {
                       *v.variable = StringToColor(store.ReadString(section, key, ColorToString(v.defaultValue)));
                   },
                   [&](const StringSetting& v) { *v.variable = store.ReadString(section, key, QString()); },
               },
               s.ref);
}

// The reverse of ReadSetting, with the same section, key and storage form for each type, so that a
// saved value can be read back.
void WriteSetting(ZVIni1& store, const Setting& s) {
    const QString section = QLatin1String(s.section), key = QLatin1String(s.key);
    std::visit(Overloaded{
                   [&](const IntSetting& v) { store.WriteInteger(section, key, *v.variable); },
                   [&](const BoolSetting& v) { store.WriteBool(section, key, *v.variable != 0); },
                   [&](const ByteSetting& v) { store.WriteInteger(section, key, *v.variable); },
                   [&](const ColorSetting& v) { store.WriteString(section, key, ColorToString(*v.variable)); },
                   [&](const StringSetting& v) {
                       // A text the file cannot hold (a folder named with a line break) keeps what
                       // was stored; the other settings are saved all the same.
                       try {
                           // The exception is caught for this one setting, so the loop in the
                           // caller goes on to the next entry.
                           store.WriteString(section, key, *v.variable);
                       } catch (const ERegistryException&) {
                       }
                   },
               },
               s.ref);
}

// Opens the store once for the group and reads just the entries on the wanted side; variables of
// the other group keep their values.
void LoadGroup(bool windowGroup) {
    const std::unique_ptr<ZVIni1> store = OpenSettingsStore();
    for (const Setting& s : Settings)
        if (IsWindowSetting(s) == windowGroup) ReadSetting(*store, s);
    store->Close();
}

constexpr int32_t MaxThumbSideSetting = 512;  // the options dialog's range for the thumbnail size

// Adds a slash only where there is none, so the root stays "/". An empty text also becomes "/".
QString WithTrailingSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty text. The root is
// its own parent.
QString ParentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

// Asks the Linux proc file system for the running program. The error code overload is used so that
// a failed lookup ends in an empty text, not in an exception.
QString RunningExePath() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QFile::decodeName(QByteArray::fromStdString(exe.string()));
}

// The order matters: the folder comes first because the paths below are built on it, and CommonKey
// must be set before the last line opens the common store.
void InitPaths(const QString& exePath) {
    UserName = CurrentUserName();
    // The path is made absolute and freed of "." and ".." parts as text; symbolic links are not
    // resolved.
    const QFileInfo exe(QDir::cleanPath(QFileInfo(exePath).absoluteFilePath()));
    ExePath = exe.filePath();
    ExeDir = WithTrailingSlash(exe.path());
    // Cuts at the last dot only, so "a.b.exe" gives "a.b".
    ExeBaseName = exe.completeBaseName();
    CompanionLibPath = ExeDir + QStringLiteral("QUIMBO1D.DLL");
    HelpPagePath = ExeDir + QStringLiteral("HELP.HTM");
    SettingsKey = QStringLiteral("\\SOFTWARE\\ostrel\\QUIMBO");
    CommonKey = QStringLiteral("\\SOFTWARE\\ostrel\\Common");
    WorkDir = ExeDir + QStringLiteral("wrk/");
    // There is no primary screen without a running QGuiApplication, and the sizes are then left
    // alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        ScreenWidth = screen->size().width();
        ScreenHeight = screen->size().height();
    }
    // The working thumbnail size starts from a constant here, not from val_cSizeX and val_cSizeY,
    // which are not loaded yet.
    ThumbWidth = StartThumbSize;
    ThumbHeight = StartThumbSize;
    // Checked before opening so that a missing library has its own message. When this raises, the
    // paths above are already set but BeltraPath is not.
    if (!QFileInfo(CompanionLibPath).isFile()) RaisePlainException(QStringLiteral("DLL not Found"));
    CompanionLibOpen(CompanionLibPath);
    // Empty when the common store has no entry under that name.
    BeltraPath = ReadSharedAppPath(SiblingAppName);
}

void LoadSettings() {
    LoadOptionSettings();
    LoadWindowSettings();
}

// Fills the option and data sections and leaves the window state alone. A stored thumbnail size of
// 0 becomes 1, and 1000 becomes 512.
void LoadOptionSettings() {
    LoadGroup(false);
    // Sizes from outside are brought into the options dialog's range: the grid divides by them.
    val_cSizeX = std::clamp<int32_t>(val_cSizeX, 1, MaxThumbSideSetting);
    val_cSizeY = std::clamp<int32_t>(val_cSizeY, 1, MaxThumbSideSetting);
}

void LoadWindowSettings() { LoadGroup(true); }

void SaveSettings() {
    SaveOptionSettings();
    SaveWindowSettings();
}

// Writes each option once, in table order but for flag_usegl, which is held back and written
// straight after flag_imgstc. Both entries must stay in the table and in the option group, or
// flag_usegl would not be saved.
void SaveOptionSettings() {
    const std::unique_ptr<ZVIni1> store = OpenSettingsStore();
    const Setting& gridLines = SettingNamed("flag_usegl");
    const Setting& strictCheck = SettingNamed("flag_imgstc");
    for (const Setting& s : Settings) {
        // Compares addresses, which works because gridLines is a reference to the table entry
        // itself and the loop does not copy.
        if (IsWindowSetting(s) || &s == &gridLines) continue;
        WriteSetting(*store, s);
        if (&s == &strictCheck) WriteSetting(*store, gridLines);
    }
    store->Close();
}

// Saves the window state and then records this program's own path in the common store, under the
// section ReadSharedAppPath reads. ExePath must have been set by InitPaths by then.
void SaveWindowSettings() {
    const std::unique_ptr<ZVIni1> store = OpenSettingsStore();
    for (const Setting& s : Settings)
        if (IsWindowSetting(s)) WriteSetting(*store, s);
    store->Close();
    // The common store is opened after the first one is closed, so the two are not open together
    // here.
    const std::unique_ptr<ZVIni1> common = OpenCommonStore();
    common->WriteString(CommonPathSection, OwnAppName, ExePath);
    common->Close();
}

// The empty default makes a missing entry and an empty one look the same to the caller.
QString ReadSharedAppPath(const QString& appName) {
    const std::unique_ptr<ZVIni1> store = OpenCommonStore();
    const QString path = store->ReadString(CommonPathSection, appName, QString());
    store->Close();
    return path;
}

// Each call opens a store of its own, which the caller owns and closes when done.
std::unique_ptr<ZVIni1> OpenSettingsStore() { return ZVIni1::CreateRegIni(SettingsKey); }

std::unique_ptr<ZVIni1> OpenCommonStore() { return ZVIni1::CreateRegIni(CommonKey); }

// Call it after the options are loaded, since loading overwrites val_fir. The default folder is
// put into val_fir itself, so the next SaveOptionSettings stores it. With create false, DataDir is
// set and the disk is not touched.
void EnsureDataFolder(bool create) {
    if (val_fir.isEmpty()) val_fir = ExeDir + QStringLiteral("DATA.QMB");
    DataDir = val_fir;
    if (!create) return;
    // Walk up to the first folder that is present, then create the missing ones outermost first.
    QStringList missing;
    // If just "/data" exists, "/data/a/b" collects "/data/a" and then "/data/a/b". mkdir makes one
    // level at a time, so the outer folder has to come first.
    QString path = DataDir;
    for (;;) {
        // Without this the parent of "/data/a/" would be "/data/a", and the same folder would be
        // listed twice. The length test keeps the root from becoming empty.
        if (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
        // Reached by a relative path such as "data/x" when neither part exists. It throws during
        // the walk, before any folder has been made.
        if (path.isEmpty()) throw Exception(MsgCannotMakeFolder);
        if (path.size() < 3 || QFileInfo(path).isDir()) break;
        const QString parent = ParentFolder(path);
        if (parent == path) break;
        // Prepending turns the inward-to-outward walk into the order in which the folders must be
        // made.
        missing.prepend(path);
        path = parent;
    }
    // A folder that cannot be made is met later by whoever uses it.
    for (const QString& folder : missing) QDir().mkdir(folder);
}

// The counterpart of CompanionLibOpen in InitPaths.
void ReleaseCompanionLib() { CompanionLibClose(); }
