/*
 * Joins an embedded QFontDialog, which holds the font, with a colour kept in color_; Choice puts
 * the two together. A click on the colour button asks the common dialog service, and only an
 * accepted answer changes color_ and the swatch. Cancel does not undo edits, so Choice counts only
 * when the dialog was accepted.
 */
#include "platform/ui/FontDialog.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int SwatchWidth = 40, SwatchHeight = 14;
}  // namespace

FontDialog::FontDialog(const FontChoice& initial, QWidget* owner)
    : QDialog(owner), fonts(new QFontDialog(initial.font, this)), bt_color(new QPushButton(this)), color_(initial.color) {
    setObjectName(QStringLiteral("FontDialog"));
    // Qt's own dialog without its buttons, as a part of this one.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QFontDialog is a window of its own even with a parent; this makes it a plain child the
    // layout can place. Changing the flags hides a widget, so it is shown again afterwards.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setSizeGripEnabled(false);
    fonts->setVisible(true);
    setWindowTitle(fonts->windowTitle());
    connect(fonts, &QDialog::rejected, this, &QDialog::reject);  // Escape inside it

    bt_color->setObjectName(QStringLiteral("bt_color"));
    // Keeps Enter from pressing this button when it has the focus.
    bt_color->setAutoDefault(false);
    auto* label = new QLabel(QStringLiteral("色(&C):"), this);
    label->setBuddy(bt_color);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(label);
    colourRow->addWidget(bt_color);
    colourRow->addStretch();
    connect(bt_color, &QPushButton::clicked, this, &FontDialog::ChooseColor);
    ShowColor();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
}

FontChoice FontDialog::Choice() const { return {fonts->currentFont(), color_}; }

void FontDialog::ChooseColor() {
    if (const std::optional<QColor> chosen = CommonDialogs().ChooseColor(this, color_)) {
        color_ = *chosen;
        ShowColor();
    }
}

void FontDialog::ShowColor() {
    QPixmap swatch(SwatchWidth, SwatchHeight);
    swatch.fill(color_);
    // The outline's pen adds a pixel at right and bottom, so 39 by 13 just fits the 40 by 14
    // swatch. The temporary painter ends with this statement, before the pixmap is used.
    QPainter(&swatch).drawRect(0, 0, SwatchWidth - 1, SwatchHeight - 1);
    bt_color->setIcon(swatch);
    bt_color->setIconSize(swatch.size());
    bt_color->setToolTip(color_.name());
}
