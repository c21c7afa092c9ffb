#pragma once
// The font dialog "フォントの設定": shows the font's name and pitch, opens the system's font dialog
// and gives back the edited font.
#include <QColor>
#include <QDialog>
#include <QFont>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A font as the editor's text attributes hold it. The character set has no counterpart here:
// Qt fonts cover every script.
struct TFontAttributes {
    enum Pitch { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
    QColor Color = Qt::black;
    int Height = 0;  // pixels, the size at the screen's resolution
    QString Name;
    int Pitch = fpDefault;
    qreal Size = 0;  // points
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;  // the style

    QFont ToFont() const;
    // Name, size, height, style and pitch of the font; the colour stays.
    void SetFont(const QFont& font);
};

class Tsetfont1_f1 : public QDialog {
    Q_OBJECT
public:
    explicit Tsetfont1_f1(QWidget* owner = nullptr);

    QFrame* Bevel1;
    QGroupBox* rg_fontpitch1;
    QRadioButton* rg_fontpitch1_items[3];  // "通常", "可変", "固定": the pitch by index
    QPushButton* bt_change1;
    QLabel* Label1;
    QLineEdit* ed_fontname1;
    QPushButton* bt_ok1;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    // The font being edited: the caller fills it before showing and reads it after mrOk.
    TFontAttributes EditFont;

    int PitchItem() const;
    void SetPitchItem(int item);
    void bt_change1Click();
    void bt_ok1Click();
    // Closing other than by OK gives mrCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
};
