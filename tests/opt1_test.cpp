/*
 * Checks the options dialog against the global settings and the registry text it writes. The
 * fixture supplies an empty registry file and a temporary program folder and loads the defaults; a
 * test then adjusts globals if needed, opens the dialog, works its controls and usually presses
 * OK. One table of controls and values drives both the full store-and-reload test and the Cancel
 * test. The others cover value limits, controls that depend on one another, folder drops and the
 * colour and folder dialogs.
 */
#include "windows/opt1.h"

#include "platform/text/Registry.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/StringGrid.h"
#include "settings/ProgramGlobals.h"
#include "shell/drgdrop1.h"
#include "support/RecordingMessages.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFolderDialog.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString SettingsKeyPath = QStringLiteral("\\SOFTWARE\\ostrel\\QUIMBO");

// The settings at their defaults (an empty registry), program paths in a temporary folder.
class OptionsDialog : public ::testing::Test {
protected:
    // HKCU_FILE names the file that holds the registry, so it must point to the temporary one
    // before LoadSettings reads it. The thumbnail size in use is set apart from the stored size,
    // because OK compares the chosen size with it.
    OptionsDialog() {
        qputenv("HKCU_FILE", registryFile.toUtf8());
        ExeDir = dir.Path();
        SettingsKey = SettingsKeyPath;
        ThumbWidth = StartThumbSize;
        ThumbHeight = StartThumbSize;
        LoadSettings();
    }
    // A destructor's body runs before the members are destroyed, so the variable has its old value
    // back before the temporary folder goes.
    ~OptionsDialog() override { qputenv("HKCU_FILE", savedRegistry); }

    std::unique_ptr<Toptf_f1> Open() { return std::make_unique<Toptf_f1>(); }

    // The stored text, none when the registry holds no such value.
    std::optional<QString> Stored(const QString& section, const QString& key) const {
        // Reads the registry itself, so a test sees what the dialog has written and not what the
        // globals hold.
        Registry reg;
        const auto value = reg.ReadValue(SettingsKeyPath + "\\" + section, key);
        if (!value) return std::nullopt;
        return value->text;
    }

    // The order of these members matters: registryFile is built from dir, and savedRegistry reads
    // the variable before the constructor's body overwrites it.
    TestFolder dir;
    QString registryFile = dir.FilePath("hkcu.reg");
    QByteArray savedRegistry = qgetenv("HKCU_FILE");
    RecordingMessages messages;
};

// One control of the dialog set to a value other than its setting's default, and the text the
// registry must hold after OK.
struct SettingCase {
    const char* control;
    const char* section;
    const char* key;
    int value;             // ticked, spin value, item index or colour
    const char* expected;  // nullptr: the text equals the value in decimal
};

// Applied from top to bottom, and the order counts, because setting one control can change
// another. rdg_val_prtbmode and rdg_val_pvbmode are stored as index plus 1, so index 3 becomes 4.
// The colour clRed is stored by name, the unnamed one as a dollar sign and eight hex digits.
const SettingCase SettingCases[] = {
    {"rdg_val_suf_app1", "option", "pos", 2, nullptr},
    {"ckb_flag_use_hint1", "option", "flag_use_hint1", 0, nullptr},
    {"ckb_flag_use_hins1", "option", "flag_use_hins1", 0, nullptr},
    {"se_opt_val_titlewait", "option", "val_titlewait", 2500, nullptr},
    {"ckb_val_usespi", "option", "val_usespi", 0, nullptr},
    {"se_val_scbsize", "option", "val_scbsize", 40, nullptr},
    {"se_val_grdsize", "option", "val_grdsize", 5, nullptr},
    {"ckb_flag_ddataf", "option", "flag_ddataf", 1, nullptr},
    {"ckb_flag_wread", "option", "flag_wread", 1, nullptr},
    {"ckb_flag_viewprv", "option", "flag_viewprv", 0, nullptr},
    {"ckb_flag_usfir", "option", "flag_usfir", 0, nullptr},
    {"ckb_flag_usenm", "option", "flag_usenm", 0, nullptr},
    {"ckb_flag_usefn", "option", "flag_usefn", 0, nullptr},
    {"ckb_flag_stpyh", "option", "flag_stpyh", 1, nullptr},
    {"ckb_flag_lopenf", "option", "flag_lopenf", 1, nullptr},
    {"rdg_val_suf_prv1", "option", "val_suf_prv1", 1, nullptr},
    {"rdg_val_cgrp", "option", "val_cgrp", 3, nullptr},
    {"lab_val_fncol", "option", "val_fncol", int(clRed), "clRed"},
    {"lab_val_nmcol", "option", "val_nmcol", 0x123456, "$00123456"},
    {"rdg_val_nirun", "option", "val_nirun", 0, nullptr},
    {"rdg_val_nitviw", "option", "val_nitviw", 0, nullptr},
    {"ckb_flag_ogph", "option", "flag_ogph", 1, nullptr},
    {"ckb_flag_arew", "option", "flag_arew", 1, nullptr},
    {"ckb_flag_fdrew", "option", "flag_fdrew", 1, nullptr},
    {"ckb_flag_ccell", "option", "flag_ccell", 1, nullptr},
    {"ckb_flag_aclsz", "option", "flag_aclsz", 1, nullptr},
    {"ckb_flag_atclose", "option", "flag_atclose", 0, nullptr},
    {"ckb_flag_ccopy", "option", "flag_ccopy", 0, nullptr},
    {"ckb_flag_cdel", "option", "flag_cdel", 1, nullptr},
    {"ckb_flag_cmove", "option", "flag_cmove", 0, nullptr},
    {"ckb_flag_cren", "option", "flag_cren", 0, nullptr},
    {"ckb_flag_imgstc", "option", "flag_imgstc", 1, nullptr},
    {"ckb_flag_usegl", "option", "flag_usegl", 0, nullptr},
    {"ckb_flag_gprths", "option", "flag_gprths", 1, nullptr},
    {"ckb_flag_gpvhs", "option", "flag_gpvhs", 0, nullptr},
    {"ckb_flag_gprtfc", "option", "flag_gprtfc", 0, nullptr},
    {"ckb_flag_gpvfc", "option", "flag_gpvfc", 1, nullptr},
    {"rdg_val_dclick", "option", "val_dclick", 2, nullptr},
    {"rdg_val_wproc1", "option", "val_wproc1", 5, nullptr},
    {"rdg_val_wproc2", "option", "val_wproc2", 0, nullptr},
    {"se_val_sldch", "option", "val_sldch", 90, nullptr},
    {"rdg_val_sltp", "option", "val_sltp", 0, nullptr},  // the scales below stay editable
    {"se_val_slxr", "option", "val_slxr", 250, nullptr},
    {"se_val_slyr", "option", "val_slyr", 75, nullptr},
    // The thumbnail size first: it re-derives the print height.
    {"se_scSizeX", "data", "val_cSizeX", 160, nullptr},
    {"se_scSizeY", "data", "val_cSizeY", 96, nullptr},
    {"rdg_val_pfrmtype", "option", "val_pfrmtype", 2, nullptr},
    {"se_num_frmsize", "option", "num_frmsize", 7, nullptr},
    {"rdg_val_pcesllsz", "option", "val_pcesllsz", 1, nullptr},
    {"ckb_flag_pcesllwh", "option", "flag_pcesllwh", 0, nullptr},
    {"se_num_pcesllx", "option", "num_pcesllx", 750, nullptr},
    {"se_num_pceslly", "option", "num_pceslly", 450, nullptr},  // 750 x 96 / 160, as opening derives it again
    {"rdg_val_prtbmode", "option", "val_prtbmode", 0, "1"},
    {"rdg_val_pvbmode", "option", "val_pvbmode", 3, "4"},
};

// Works through the control, so the dialog's own change handlers run as they do for a user. What
// value means depends on the control's class. ASSERT and FAIL leave this function but not the
// calling test, which goes on with its next row.
void SetControl(Toptf_f1& dialog, const char* name, int value) {
    QObject* control = dialog.findChild<QObject*>(QLatin1String(name));
    ASSERT_NE(control, nullptr) << name;
    if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(value != 0);
    else if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(value);
    else if (auto* group = qobject_cast<RadioGroup*>(control)) group->SetItemIndex(value);
    else if (auto* label = qobject_cast<QLabel*>(control)) Toptf_f1::SetLabelColor(*label, TColor(value));
    else FAIL() << name;
}

TEST_F(OptionsDialog, EverySettingReachesTheRegistryOnOk) {
    auto dialog = Open();
    for (const SettingCase& c : SettingCases) SetControl(*dialog, c.control, c.value);
    dialog->ed_val_fir->setText(dir.FilePath("store"));
    dialog->bt_okClick();
    EXPECT_EQ(dialog->result(), mrOk);
    for (const SettingCase& c : SettingCases) {
        const QString expected = c.expected ? QString::fromUtf8(c.expected) : QString::number(c.value);
        // A missing value shows up as (none), which no row expects.
        EXPECT_EQ(Stored(c.section, c.key).value_or("(none)"), expected) << c.key;
    }
    EXPECT_EQ(Stored("option", "val_fir"), dir.FilePath("store"));
    EXPECT_TRUE(QFileInfo(dir.FilePath("store")).isDir());
    // 160 x 96 differs from the square size in use, so the dialog reports a change.
    EXPECT_EQ(dialog->SizeChanged, 1);
    // Read back, the settings fill the same controls again.
    LoadSettings();
    // The new dialog is filled from the globals that LoadSettings has just read. Opening must undo
    // the shift of the two mode groups, so a stored 4 selects index 3 again.
    auto again = Open();
    for (const SettingCase& c : SettingCases) {
        QObject* control = again->findChild<QObject*>(QLatin1String(c.control));
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            EXPECT_EQ(box->isChecked(), c.value != 0) << c.control;
        } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            EXPECT_EQ(spin->value(), c.value) << c.control;
        } else if (auto* group = qobject_cast<RadioGroup*>(control)) {
            EXPECT_EQ(group->ItemIndex(), c.value) << c.control;
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(Toptf_f1::LabelColor(*label), TColor(c.value)) << c.control;
        }
    }
}

// Uses the same table as the OK test, so the controls hold values that OK would have stored. The
// registry file is then compared byte for byte, and a sample of the globals by value.
TEST_F(OptionsDialog, CancelChangesNeitherTheSettingsNorTheRegistry) {
    const int32_t sizeBefore = val_cSizeX;
    QFile file(registryFile);
    // A registry file that cannot be opened reads as an empty array, here and after the dialog, so
    // the comparison also covers a file that does not exist.
    const QByteArray registryBefore = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    auto dialog = Open();
    for (const SettingCase& c : SettingCases) SetControl(*dialog, c.control, c.value);
    dialog->ed_val_fir->setText(dir.FilePath("elsewhere"));
    dialog->bt_cancel->click();
    EXPECT_EQ(dialog->result(), mrAbort);
    EXPECT_EQ(dialog->SizeChanged, 0);
    EXPECT_EQ(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), registryBefore);
    EXPECT_EQ(val_cSizeX, sizeBefore);
    EXPECT_EQ(flag_use_hint1, 1);
    EXPECT_EQ(val_fncol, clBlack);
    EXPECT_EQ(val_fir, ExeDir + "DATA.QMB");  // only filled in for the field, as opening does
}

// The spin box caps 5000 at 1800. A group index above the last item becomes the last one, so 9
// gives 2, and one below the first means no choice, so -4 gives -1.
TEST_F(OptionsDialog, StoredValuesOutsideTheControlsComeBackAsTheNearestAllowed) {
    val_sldch = 5000;
    val_prtbmode = 0;
    val_pvbmode = 3;
    val_dclick = 9;
    val_cgrp = -4;
    auto dialog = Open();
    EXPECT_EQ(dialog->se_val_sldch->value(), 1800);
    // These two groups show the setting minus 1: 0 gives -1, no choice, while 3 gives index 2, the
    // item captioned with type 3.
    EXPECT_EQ(dialog->rdg_val_prtbmode->ItemIndex(), -1);
    ASSERT_EQ(dialog->rdg_val_pvbmode->ItemIndex(), 2);
    EXPECT_EQ(dialog->rdg_val_pvbmode->Item(2)->text(), "ＴＹＰＥ  ３");
    EXPECT_EQ(dialog->rdg_val_dclick->ItemIndex(), 2);
    EXPECT_EQ(dialog->rdg_val_cgrp->ItemIndex(), -1);
    EXPECT_EQ(dialog->rdg_val_wproc1->Item(5)->text(), "ＴＹＰＥ ６");
    dialog->bt_okClick();
    EXPECT_EQ(Stored("option", "val_sldch"), "1800");
    // No choice is stored as -1 and not as index plus 1, which would be 0. A real choice gets the
    // 1 added back, so index 2 is stored as 3.
    EXPECT_EQ(Stored("option", "val_prtbmode"), "-1");
    EXPECT_EQ(Stored("option", "val_pvbmode"), "3");
    EXPECT_EQ(Stored("option", "val_dclick"), "2");
    EXPECT_EQ(Stored("option", "val_cgrp"), "-1");
}

// With the height tied to the width, it is width x thumbnail height / thumbnail width, cut to a
// whole number: 300 x 96 / 128 = 225. Its field is disabled then, being a result and not an input.
TEST_F(OptionsDialog, PrintHeightFollowsTheThumbnailAspectUnlessFree) {
    val_pcesllsz = 1;
    flag_pcesllwh = 0;
    val_cSizeX = 128;
    val_cSizeY = 96;
    num_pcesllx = 300;
    auto dialog = Open();
    EXPECT_TRUE(dialog->se_num_pcesllx->isEnabled());
    EXPECT_FALSE(dialog->se_num_pceslly->isEnabled());
    EXPECT_EQ(dialog->se_num_pceslly->value(), 225);
    dialog->se_num_pcesllx->setValue(301);  // 301 x 96 / 128 = 225.75
    EXPECT_EQ(dialog->se_num_pceslly->value(), 225);
    // A new thumbnail width changes the ratio and takes effect at once: 301 x 96 / 64 = 451.5,
    // shown as 451.
    dialog->se_scSizeX->setValue(64);
    EXPECT_EQ(dialog->se_num_pceslly->value(), 451);

    // Index 0 disables both fields. The height becomes editable once index 1 meets the ticked box,
    // and a new width of 500 then leaves the 17 alone.
    dialog->rdg_val_pcesllsz->SetItemIndex(0);
    EXPECT_FALSE(dialog->se_num_pcesllx->isEnabled());
    EXPECT_FALSE(dialog->se_num_pceslly->isEnabled());
    dialog->ckb_flag_pcesllwh->setChecked(true);
    dialog->rdg_val_pcesllsz->SetItemIndex(1);
    EXPECT_TRUE(dialog->se_num_pceslly->isEnabled());
    dialog->se_num_pceslly->setValue(17);
    dialog->se_num_pcesllx->setValue(500);
    EXPECT_EQ(dialog->se_num_pceslly->value(), 17);
}

// The enabled state has to be right on opening, from the settings, and again after a change to the
// control it depends on. lab_val_nmcol follows ckb_flag_usenm, and the scale fields are editable
// with rdg_val_sltp at 0 but not at 1.
TEST_F(OptionsDialog, EnablingRulesAtOpeningAndOnChange) {
    flag_usenm = 0;
    val_sltp = 1;
    auto dialog = Open();
    EXPECT_FALSE(dialog->lab_val_nmcol->isEnabled());
    EXPECT_TRUE(dialog->lab_val_fncol->isEnabled());
    EXPECT_FALSE(dialog->se_val_slxr->isEnabled());
    dialog->ckb_flag_usenm->setChecked(true);
    dialog->rdg_val_sltp->SetItemIndex(0);
    EXPECT_TRUE(dialog->lab_val_nmcol->isEnabled());
    EXPECT_TRUE(dialog->se_val_slyr->isEnabled());
    EXPECT_EQ(dialog->pc1->currentIndex(), 0);
    EXPECT_EQ(dialog->pc1->count(), 10);
    EXPECT_EQ(dialog->ed_val_fir->toolTip(), "ダブルクリックでディレクトリ選択");
    EXPECT_FALSE(dialog->se_num_frmsize->isEnabled());
    // Passes through 2 before settling on 1, so the field has to follow the latest choice.
    dialog->rdg_val_pfrmtype->SetItemIndex(2);
    dialog->rdg_val_pfrmtype->SetItemIndex(1);
    EXPECT_TRUE(dialog->se_num_frmsize->isEnabled());
}

TEST_F(OptionsDialog, SizeChangedComparesWithTheSizeInUse) {
    val_cSizeX = 200;  // stored, but an adopted cache made 128 the size in use
    auto dialog = Open();
    // Judged by the stored 200 this would be a change, but 128 equals the size in use, so
    // SizeChanged stays 0.
    dialog->se_scSizeX->setValue(128);
    dialog->bt_okClick();
    EXPECT_EQ(dialog->SizeChanged, 0);
}

TEST_F(OptionsDialog, AnEmptyDataFolderIsStoredEmptyWhileTheDefaultFolderIsUsed) {
    auto dialog = Open();
    EXPECT_EQ(dialog->ed_val_fir->text(), ExeDir + "DATA.QMB");
    dialog->ed_val_fir->clear();
    dialog->bt_okClick();
    // Stored gives an empty text here and not none, so the value was written. The fallback goes to
    // DataDir alone and not into the registry.
    EXPECT_EQ(Stored("option", "val_fir"), "");
    EXPECT_EQ(DataDir, ExeDir + "DATA.QMB");
    EXPECT_TRUE(QFileInfo(DataDir).isDir());
}

TEST_F(OptionsDialog, OkAppliesTheGridLineWidthAndTheBuildersDeleteFlag) {
    // The grid and the flag are declared before the dialog and so outlive it, since it holds a
    // pointer to one and a callback that refers to the other.
    StringGrid grid;
    std::atomic<uint8_t> deleteAtEnd{0};
    auto dialog = Open();
    dialog->MainGrid = &grid;
    dialog->ApplyDeleteAtEnd = [&](uint8_t value) { deleteAtEnd = value; };
    dialog->se_val_grdsize->setValue(7);
    dialog->ckb_flag_ddataf->setChecked(true);
    dialog->bt_okClick();
    EXPECT_EQ(grid.GridLineWidth(), 7);
    EXPECT_EQ(deleteAtEnd, 1);
}

TEST_F(OptionsDialog, DataFolderFieldTakesADroppedFolderAndRefusesAFile) {
    const QString file = dir.Write("a.jpg", "x");
    auto dialog = Open();
    ASSERT_EQ(OptionsDropTarget, dialog->findChild<ZVdroptarget1*>());
    const QString before = dialog->ed_val_fir->text();
    // Drop is called even when DragEnter answered None, so refused data must leave the field
    // unchanged at the drop as well.
    auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls.append(QUrl::fromLocalFile(p));
        data.setUrls(urls);
        const DropEffect entered = OptionsDropTarget->DragEnter(data, Qt::NoModifier, {});
        OptionsDropTarget->Drop(data, Qt::NoModifier, {});
        return entered;
    };
    EXPECT_EQ(drop({file}), DropEffect::None);
    EXPECT_EQ(dialog->ed_val_fir->text(), before);
    EXPECT_EQ(drop({}), DropEffect::None);
    EXPECT_EQ(dialog->ed_val_fir->text(), before);
    const QString folder = dir.Path() + "pics";
    QDir().mkdir(folder);
    // The first path is a folder, so the drop is accepted and the field takes it although a file
    // follows.
    EXPECT_EQ(drop({folder, file}), DropEffect::Copy);
    EXPECT_EQ(dialog->ed_val_fir->text(), folder);
    // The drop target dies with its dialog, so the global pointer must return to null.
    dialog.reset();
    EXPECT_EQ(OptionsDropTarget, nullptr);
}

TEST_F(OptionsDialog, ColourLabelsAndTheFolderFieldOpenTheirDialogs) {
    ScriptedDialogs colours;
    ScriptedFolderDialog folders;
    auto dialog = Open();
    // The answers are used in order: first a colour, then none, which stands for a cancelled
    // dialog and must leave the label as it was.
    colours.colours = {QColor(0x12, 0x34, 0x56), std::nullopt};
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog->lab_val_fncol, &press);
    // TColor keeps red in the low byte and blue in the high one, so red 0x12, green 0x34 and blue
    // 0x56 read as 0x563412.
    EXPECT_EQ(Toptf_f1::LabelColor(*dialog->lab_val_fncol), 0x563412u);
    ASSERT_EQ(colours.colourShown.size(), 1u);
    EXPECT_EQ(colours.colourShown[0], QColor(Qt::black));
    QApplication::sendEvent(dialog->lab_val_fncol, &press);
    EXPECT_EQ(Toptf_f1::LabelColor(*dialog->lab_val_fncol), 0x563412u);

    // Disabled, a swatch opens nothing and looks faded.
    const QColor enabledLook = dialog->lab_val_fncol->grab().toImage().pixelColor(10, 6);
    // Unticking the box disables the label. The count of opened colour dialogs then stays at 2,
    // and the pixel compared is the same one as before.
    dialog->ckb_flag_usefn->setChecked(false);
    QApplication::sendEvent(dialog->lab_val_fncol, &press);
    EXPECT_EQ(colours.colourShown.size(), 2u);
    const QColor disabledLook = dialog->lab_val_fncol->grab().toImage().pixelColor(10, 6);
    EXPECT_EQ(enabledLook, QColor(0x12, 0x34, 0x56));
    EXPECT_NE(disabledLook, enabledLook);

    // Queued before the double click, because the scripted dialog takes its answer from here. It
    // must open at the folder shown in the field, and its answer replaces that text.
    folders.answers.push_back(dir.Path() + "chosen");
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog->ed_val_fir, &twice);
    ASSERT_EQ(folders.requests.size(), 1u);
    EXPECT_EQ(folders.requests[0].initialFolder, ExeDir + "DATA.QMB");
    EXPECT_EQ(dialog->ed_val_fir->text(), dir.Path() + "chosen");
}

}  // namespace
