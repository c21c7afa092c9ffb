#pragma once
// The exception classes that the program's units raise and catch.
#include <QString>
#include <exception>
#include <string>

// The system's text for an errno value, in the user's language.
QString SystemErrorText(int error);

// Base of every failure that carries a message for the user.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& Message() const { return message_; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

#define QUIMBO_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                              \
    public:                                                                 \
        using Base::Base;                                                   \
        QString ClassName() const override { return QStringLiteral(#Name); } \
    }

QUIMBO_EXCEPTION(EStreamError, Exception);
QUIMBO_EXCEPTION(EFOpenError, EStreamError);
QUIMBO_EXCEPTION(EFCreateError, EStreamError);
QUIMBO_EXCEPTION(EInvalidGraphic, Exception);
QUIMBO_EXCEPTION(EZeroDivide, Exception);
// The silent abort: a listener raises it to ask for a stop; it is never shown.
QUIMBO_EXCEPTION(EAbort, Exception);

// A stream could not supply the bytes asked for.
class EReadError : public EStreamError {
public:
    EReadError();
    QString ClassName() const override { return QStringLiteral("EReadError"); }
};

// A stream could not take the bytes given.
class EWriteError : public EStreamError {
public:
    EWriteError();
    explicit EWriteError(const QString& message);
    QString ClassName() const override { return QStringLiteral("EWriteError"); }
};

// An operating-system input/output failure with its error number.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const { return errorCode_; }
    QString ClassName() const override { return QStringLiteral("EInOutError"); }

private:
    int errorCode_;
};

inline const QString MsgStreamReadError = QStringLiteral("ｽﾄﾘｰﾑからの読み込みに失敗しました");
inline const QString MsgStreamWriteError = QStringLiteral("ｽﾄﾘｰﾑへの書き込みに失敗しました");
inline const QString MsgZeroDivide = QStringLiteral("0 による除算が行われました");
