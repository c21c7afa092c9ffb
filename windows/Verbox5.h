#pragma once
// The version box "バージョン情報": the program's icon, its version line and the first word of its legal
// notice. Only OK closes it while it is shown; the program itself (quitting) may still close it.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

class Tverbox5_f1 : public QDialog {
    Q_OBJECT
public:
    explicit Tverbox5_f1(QWidget* owner = nullptr);

    QFrame* Panel1;  // its background colour is the caller's (palette Window)
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* name1;
    QFrame* Bevel1;
    QLabel* name_prt1;
    QPushButton* OKButton;

    quint8 MayClose = 1;  // 1 at creation, 0 once shown, 1 after OK
    QString CopyrightText;
    qint32 MinorVersion = 0;
    qint32 MajorVersion = 0;
    QString PlatformText;
    QString InternalNameText;
    QString ExePath;  // the program file, whose icon is shown

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OKButtonClick();
};
