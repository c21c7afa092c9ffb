#pragma once
// The system's font dialog with a colour choice beside the font's effects, as the editor's text
// attributes carry a colour.
#include "platform/ui/CommonDialogs.h"

#include <QDialog>

class QFontDialog;
class QPushButton;

class FontDialog : public QDialog {
    Q_OBJECT
public:
    FontDialog(const FontChoice& initial, QWidget* owner = nullptr);

    // The font and colour as chosen so far.
    FontChoice Choice() const;

    QFontDialog* fonts;  // the font's family, style, size and effects
    QPushButton* bt_color;  // shows the colour; a click chooses another in the colour dialog

private:
    void ChooseColor();
    void ShowColor();

    QColor color_;
};
