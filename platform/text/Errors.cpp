#include "platform/text/Errors.h"

#include <cstring>

Exception::Exception(const QString& message) : message_(message), utf8_(message.toStdString()) {}

EReadError::EReadError() : EStreamError(MsgStreamReadError) {}

EWriteError::EWriteError() : EStreamError(MsgStreamWriteError) {}

EWriteError::EWriteError(const QString& message) : EStreamError(message) {}

EInOutError::EInOutError(int errorCode)
    : Exception(QStringLiteral("I/O エラー %1: %2").arg(errorCode).arg(QString::fromLocal8Bit(std::strerror(errorCode)))),
      errorCode_(errorCode) {}
