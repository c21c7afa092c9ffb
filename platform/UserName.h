#pragma once
#include <QString>

// The login name of the effective user; empty when the user database has no entry for it.
QString CurrentUserName();
