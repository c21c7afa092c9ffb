#pragma once
// The print dialog "印字": the number of copies and the print-position corrections of one print run.
#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

class Trunprt2_f1 : public QDialog {
    Q_OBJECT
public:
    static constexpr int MinCopies = 1;
    static constexpr int MaxCopies = 10000;

    explicit Trunprt2_f1(QWidget* owner = nullptr);

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QSpinBox* SE_rvsup1;
    QLabel* Label3;
    QLabel* Label2;
    QSpinBox* Se_rvsleft1;
    QLabel* Label4;
    QGroupBox* gb2;
    QLabel* Label5;
    QSpinBox* se_num1;  // the number of copies: the caller writes and reads it directly
    QLabel* lb6;
    QPushButton* bt_ok1;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QProgressBar* pb_progress;  // the pages printed, while the print runs

    // Millimetres downwards and rightwards, any integer; shown when the dialog opens, stored back on OK.
    qint32 TopCorrection = 0;
    qint32 LeftCorrection = 0;

    // Closing other than by "印刷実行" gives mrCancel.
    void reject() override;

    // Shows the dialog again without waiting, for the progress of the print it was confirmed for: its
    // settings can no longer change, and "キャンセル" asks the print to stop.
    void ShowProgress();
    // A page of the print is begun, of total pages.
    void NextPage(int total);
    // The user asked the print under way to stop.
    bool Cancelled() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bt_ok1Click();

    bool printing_ = false;
    int pages_ = 0;
};
