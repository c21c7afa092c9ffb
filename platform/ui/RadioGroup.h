#pragma once
// A captioned group of radio buttons in columns whose state is one item index: -1 when no item is chosen.
#include <QGroupBox>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int ItemIndex() const;
    // An index past the last item chooses the last; a negative one chooses none.
    void SetItemIndex(int index);
    int Count() const;
    QRadioButton* Item(int index) const;

    // Fires when the user or SetItemIndex changes the chosen item.
    std::function<void()> OnClick;

private:
    QButtonGroup* buttons_;
};
