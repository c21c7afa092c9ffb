/*
 * Answers colour requests through a replaceable service, whose default shows Qt's modal colour
 * dialog.
 */
#include "platform/ui/ColorDialog.h"

#include <QColorDialog>

namespace {

class RealColorDialogService : public ColorDialogService {
public:
    std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) override {
        const QColor chosen = QColorDialog::getColor(initial, owner);
        // Qt reports a cancelled dialog as an invalid colour.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    }
};

RealColorDialogService realService;
ColorDialogService* current = &realService;

}  // namespace

ColorDialogService& ColorDialogs() { return *current; }

void SetColorDialogService(ColorDialogService* service) { current = service ? service : &realService; }
