// Handing the pictures of the selection to the sibling application, one call each.
#include "baselib/MsgProcs.h"
#include "baselib/Utils1.h"
#include "baselib/ccdll1.h"
#include "catalogue/main1.h"
#include "baselib/ScopeExit.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "windows/msgdl1.h"

#include <QFile>
#include <QLabel>

namespace {

const QString SiblingName = QStringLiteral("Beltra");
constexpr uint8_t PrivateFileFlag = 1;
constexpr int32_t CallRequestCode = 7;
constexpr int32_t CallRequestId = 0x10007;
const QString CallSwitch = QStringLiteral("/a");
const QString MarkedCell = QStringLiteral("1");  // the grid's text of a marked cell

}  // namespace

void Tmainf_f1::pm1_special_beltraClick() {
    LowerThreadPriority();
    const ScopeExit restore([this] { RestoreThreadPriority(); });
    if (HasMarkedCells() > 0)
        CallBeltraForMarked();
    else
        CallBeltraForCell(MouseCol, MouseRow, dg1->ColCount());
}

// The marks are read cell by cell as the calls go: a refresh after one call clears the rest.
void Tmainf_f1::CallBeltraForMarked() {
    if (FolderLoaded == 0) return;
    {
        const MonitorPaused monitor;
        for (int32_t row = 0; row < dg1->RowCount(); ++row)
            for (int32_t col = 0; col < dg1->ColCount(); ++col)
                if (dg1->Cells(col, row) == MarkedCell) CallBeltraForCell(col, row, dg1->ColCount());
    }
    ShowTotalCount();
}

void Tmainf_f1::CallBeltraForCell(int32_t Col, int32_t Row, int32_t ColCount) {
    if (FolderLoaded == 0) return;
    if (BeltraPath.isEmpty()) {
        MsgAppNotInstalled(SiblingName);
        return;
    }
    QString paramFile;
    if (MakeUniqueFileName(paramFile, PrivateFileFlag) < 0) {
        MsgUnexpectedError();
        return;
    }
    // The library made the file; it goes on every path, also for a cell without an entry.
    const ScopeExit removeFile([&paramFile] { QFile::remove(paramFile); });
    const MonitorPaused monitor;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;

    int32_t result = 0;
    {
        Tmsgdlf_f1 call(this);
        call.lab_callapp->setText(SiblingName);
        call.CallRecord.CallerWindow = uint32_t(call.Handle());
        call.CallRecord.RequestCode = CallRequestCode;
        call.CallRecord.RequestId = CallRequestId;
        call.CallRecord.SetImagePath(FolderPath + name);
        WriteRecordFile(paramFile, call.CallRecord.ToBytes());
        call.CommandTail = {CallSwitch, paramFile};
        call.exec();
        result = call.CallResult;
    }
    QFile::remove(paramFile);
    switch (CallResultCode(result)) {
    case CallResultCode::Refresh: ReloadFolder(1); break;
    case CallResultCode::Done: break;
    default: MsgErrorOccurred(); break;
    }
    ShowTotalCount();
}
