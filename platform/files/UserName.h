#pragma once
// The name of the user the program runs as.
#include <QString>

// The login name of the effective user id (the password database), else $USER, else empty.
QString CurrentUserName();
