#pragma once
// Choosing a colour, behind an interface so that tests can answer the dialog.
#include <QColor>
#include <optional>

class QWidget;

class ColorDialogService {
public:
    virtual ~ColorDialogService() = default;
    // Shows a modal colour dialog (full, any colour) starting at initial; the chosen colour, or none
    // when it was cancelled.
    virtual std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) = 0;
};

// The service in use: the real one unless a test installed another.
ColorDialogService& ColorDialogs();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetColorDialogService(ColorDialogService* service);
