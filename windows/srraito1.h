#pragma once
// The zoom ratio dialog "倍率の設定": a free horizontal and vertical percentage for the image window.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;

class Tsrraitof_f1 : public QDialog {
    Q_OBJECT
public:
    static constexpr int MinRatio = 1;  // percent, the image window's zoom range
    static constexpr int MaxRatio = 5000;

    explicit Tsrraitof_f1(QWidget* owner = nullptr);

    QFrame* Bevel1;
    QLabel* lab_wraito;
    QSpinBox* se_wraito;
    QLabel* Label1;
    QLabel* lab_hraito;
    QSpinBox* se_hraito;
    QLabel* Label2;
    QCheckBox* ckb_whraito;
    QPushButton* BitBtn1;

    // Valid after OK (modal result mrOk).
    qint32 RatioX = 0;
    qint32 RatioY = 0;
    quint8 SeparateRatio = 0;

    // Fills the dialog; values outside MinRatio..MaxRatio show as the nearest bound. Without a separate
    // vertical ratio both fields show x.
    void SetRatios(qint32 x, qint32 y, quint8 separate);
    // The vertical field is editable only with a separate ratio; otherwise it follows the horizontal one.
    void UpdateRatioControls();

    // Closing other than by OK gives mrCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BitBtn1Click();
    void se_wraitoChange(int value);
};
