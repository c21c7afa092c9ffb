/*
 * Lays out radio buttons in a grid and uses each button's id in the button group as its item
 * index. Both clicks and SetItemIndex end in the group's toggle signal, which raises OnClick.
 */
#include "platform/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setVerticalSpacing(0);
    const int cols = std::max(1, columns);
    // Rounded up: 5 items in 2 columns give 3 rows, items 0 to 2 in the first column.
    const int rows = (int(items.size()) + cols - 1) / cols;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        layout->addWidget(button, i % rows, i / rows);  // filled column by column
    }
    // A change toggles two buttons, one off and one on; only the latter is reported.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && OnClick) OnClick();
    });
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

int RadioGroup::Count() const { return int(buttons_->buttons().size()); }

QRadioButton* RadioGroup::Item(int index) const { return static_cast<QRadioButton*>(buttons_->button(index)); }

void RadioGroup::SetItemIndex(int index) {
    if (Count() == 0) return;
    if (index < 0) {
        // An exclusive group cannot uncheck its last button.
        buttons_->setExclusive(false);
        for (QAbstractButton* b : buttons_->buttons()) b->setChecked(false);
        buttons_->setExclusive(true);
        // Unchecking is filtered out by the toggle handler, so it is reported here.
        if (OnClick) OnClick();
        return;
    }
    Item(std::min(index, Count() - 1))->setChecked(true);
}
