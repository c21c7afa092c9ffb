/*
 * Builds each exception's message at construction, so that Message() and what() only hand out
 * stored text.
 */
#include "platform/text/Errors.h"

#include <cstring>

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// what() returns a pointer into utf8_, so the UTF-8 copy has to live as long as the exception.
Exception::Exception(const QString& message) : message_(message), utf8_(message.toStdString()) {}

EReadError::EReadError() : EStreamError(MsgStreamReadError) {}

EWriteError::EWriteError() : EStreamError(MsgStreamWriteError) {}

EWriteError::EWriteError(const QString& message) : EStreamError(message) {}

EInOutError::EInOutError(int errorCode)
    : Exception(QStringLiteral("I/O エラー %1: %2").arg(errorCode).arg(SystemErrorText(errorCode))),
      errorCode_(errorCode) {}
