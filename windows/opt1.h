#pragma once
// The options dialog "設定": every setting of the sections option and data on ten tabbed pages,
// filled at creation and stored, saved and partly applied on OK. Cancelling changes nothing.
#include "platform/text/Colors.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class RadioGroup;
class StringGrid;
class ZVdroptarget1;

class Toptf_f1 : public QDialog {
    Q_OBJECT
public:
    // FormCreate: builds the pages and fills every control from its setting.
    explicit Toptf_f1(QWidget* owner = nullptr);
    // FormDestroy: the drop registration goes with the dialog.
    ~Toptf_f1() override;

    // Set by the caller before showing: the grid that takes the new line width, and what hands
    // flag_ddataf to the builder running at the moment of OK (the one at creation may be gone by then).
    StringGrid* MainGrid = nullptr;
    std::function<void(uint8_t DeleteAtEnd)> ApplyDeleteAtEnd;

    QTabWidget* pc1;
    QPushButton* bt_ok;
    QPushButton* bt_cancel;
    // 表示
    QCheckBox* ckb_flag_usenm;
    QCheckBox* ckb_flag_usefn;
    QLabel* lab1_val_nmcol;
    QLabel* lab_val_nmcol;
    QLabel* lab1_val_fncol;
    QLabel* lab_val_fncol;
    QCheckBox* ckb_flag_ogph;
    QCheckBox* ckb_flag_aclsz;
    QCheckBox* ckb_flag_atclose;
    RadioGroup* rdg_val_nitviw;
    RadioGroup* rdg_val_nirun;
    RadioGroup* rdg_val_suf_prv1;  // never shown
    // ユーザー
    QCheckBox* ckb_flag_ccell;
    RadioGroup* rdg_val_dclick;
    // 画像
    QLabel* lab_val_fir;
    QLineEdit* ed_val_fir;
    QCheckBox* ckb_flag_ddataf;
    QCheckBox* ckb_flag_usfir;
    QCheckBox* ckb_flag_imgstc;
    QCheckBox* ckb_flag_lopenf;
    QSpinBox* se_scSizeX;
    QSpinBox* se_scSizeY;
    // スライドショー
    QSpinBox* se_val_sldch;
    RadioGroup* rdg_val_sltp;
    QSpinBox* se_val_slxr;
    QSpinBox* se_val_slyr;
    // ファイル
    QCheckBox* ckb_flag_ccopy;
    QCheckBox* ckb_flag_cdel;
    QCheckBox* ckb_flag_cmove;
    QCheckBox* ckb_flag_cren;
    // 印刷共通
    RadioGroup* rdg_val_pcesllsz;
    QCheckBox* ckb_flag_pcesllwh;
    QSpinBox* se_num_pcesllx;
    QSpinBox* se_num_pceslly;
    QCheckBox* ckb_flag_usegl;
    RadioGroup* rdg_val_pfrmtype;  // never shown, disabled
    QSpinBox* se_num_frmsize;      // never shown, disabled
    // プレビュー
    QCheckBox* ckb_flag_gpvhs;
    QCheckBox* ckb_flag_gpvfc;
    RadioGroup* rdg_val_pvbmode;
    // 印刷
    QCheckBox* ckb_flag_gprths;
    QCheckBox* ckb_flag_gprtfc;
    RadioGroup* rdg_val_prtbmode;
    // システム
    QCheckBox* ckb_flag_use_hint1;
    QCheckBox* ckb_flag_use_hins1;
    QSpinBox* se_opt_val_titlewait;
    QCheckBox* ckb_val_usespi;
    QCheckBox* ckb_flag_wread;
    QCheckBox* ckb_flag_viewprv;
    QCheckBox* ckb_flag_stpyh;
    QGroupBox* gb1;
    QCheckBox* ckb_flag_arew;
    QCheckBox* ckb_flag_fdrew;
    RadioGroup* rdg_val_suf_app1;  // never shown, disabled
    // 拡張
    QSpinBox* se_val_grdsize;
    RadioGroup* rdg_val_cgrp;
    RadioGroup* rdg_val_wproc1;
    RadioGroup* rdg_val_wproc2;
    QSpinBox* se_val_scbsize;  // never shown

    int32_t OldThumbWidth = 0;
    int32_t OldThumbHeight = 0;
    uint8_t Loading = 0;
    uint8_t SizeChanged = 0;

    void SetHints();
    void UpdatePrintSizeControls();
    // 0..3 give the stretch modes 1..4, anything else -1; IndexFromMode is its inverse.
    static int32_t ModeFromIndex(int32_t Index);
    static int32_t IndexFromMode(int32_t Mode);
    // The drop target's drop: the first dropped name, when it is a folder, goes into ed_val_fir.
    void DropTargetDrop(const QStringList& Names);
    // The colour a colour label holds.
    static TColor LabelColor(const QLabel& label);
    static void SetLabelColor(QLabel& label, TColor color);

    void bt_okClick();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildDisplayPage();
    void BuildUserPage();
    void BuildImagePage();
    void BuildSlidePage();
    void BuildFilePage();
    void BuildPrintCommonPage();
    void BuildPreviewPage();
    void BuildPrintPage();
    void BuildSystemPage();
    void BuildExtendedPage();
    void ConnectRules();
    void UpdateColorLabels();
    void UpdateSlideControls();
    void se_num_pcesllxChange();
    void lab_val_nmcolClick(QLabel& label);
    void ed_val_firDblClick();
    // The height that keeps the thumbnail's aspect for the printed width.
    int32_t DerivedPrintHeight() const;

    // Each filled control's way back into its setting, in creation order.
    std::vector<std::function<void()>> stores_;
    ZVdroptarget1* dropTarget_ = nullptr;
};

// The drop target of the open options dialog; nullptr when none is open.
extern ZVdroptarget1* OptionsDropTarget;
