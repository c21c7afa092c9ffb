/*
 * Turns each copy, move, rename and delete call into one FileOpRequest and hands it to
 * RunFileOperation. The short functions only wrap single paths into lists and pick the operation
 * code; the range check and the flags lie in ShellFileOperation.
 */
#include "shell/SFileOp1.h"

#include "platform/files/FileOperations.h"

int32_t ShellFileOperation(const QStringList& Sources, const QStringList& Targets, uint16_t Operation,
                           std::vector<bool>* done) {
    // Lists that make no operation are refused by RunFileOperation itself.
    if (Operation < FO_MOVE || Operation > FO_RENAME) return -1;
    FileOpRequest request;
    // The cast is reached only with codes 1 to 4; 0 or 5 has returned -1 by now, with done left
    // untouched.
    request.operation = FileOperation(Operation);
    request.sources = Sources;
    if (Operation != FO_DELETE) request.targets = Targets;
    // Three sources with three targets set the multi-target flag and pair up; three sources with
    // one folder leave it out.
    request.flags = FileOpAllowUndo | (Targets.size() > 1 ? FileOpMultiDestFiles : 0);
    return RunFileOperation(request, done);
}

int32_t ShellCopyList(const QStringList& Sources, const QString& TargetFolder) {
    return ShellFileOperation(Sources, {TargetFolder}, FO_COPY);
}

int32_t ShellCopyFile(const QString& Source, const QString& Target) { return ShellFileOperation({Source}, {Target}, FO_COPY); }

int32_t ShellMoveList(const QStringList& Sources, const QString& TargetFolder) {
    return ShellFileOperation(Sources, {TargetFolder}, FO_MOVE);
}

int32_t ShellMoveFile(const QString& Source, const QString& Target) { return ShellFileOperation({Source}, {Target}, FO_MOVE); }

int32_t ShellRenameList(const QStringList& Sources, const QStringList& NewNames, std::vector<bool>* done) {
    return ShellFileOperation(Sources, NewNames, FO_RENAME, done);
}

int32_t ShellRenameFile(const QString& Source, const QString& NewName) {
    return ShellFileOperation({Source}, {NewName}, FO_RENAME);
}

int32_t ShellDeleteList(const QStringList& Sources) { return ShellFileOperation(Sources, {}, FO_DELETE); }

int32_t ShellDeleteFile(const QString& Source) { return ShellFileOperation({Source}, {}, FO_DELETE); }
